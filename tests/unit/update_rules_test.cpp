// The updater's pure rules: version text, comparison, the plain-version guard, the update URL choice,
// the signed message, the digest text and the texts shown to the user.
#include "settings/Settings.h"
#include "settings/TextConvert.h"
#include "update/FileDigest.h"
#include "update/HttpTransfer.h"
#include "update/InstallOutcome.h"
#include "update/Installer.h"
#include "update/SignedMessage.h"
#include "update/UpdateSource.h"
#include "update/UpdateTexts.h"
#include "update/Version.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <bcrypt.h>

#include <string>
#include <vector>

namespace {
using Components = std::vector<std::int32_t>;

TEST(UpdateVersion, CurrentVersionAndUserAgent) {
    EXPECT_EQ(CurrentVersion(), L"1.0.0");
    EXPECT_EQ(UpdaterUserAgent(), L"Sorvin-updater/1.0.0");
}

// A component that has no digits ends the parse, and the result is filled with zeros up to three
// components; a fourth one is kept. In "1.2a" the 2 still counts and the letter stops the reading,
// while "v1.2" stops at once and gives 0.0.0. The parser reports no error, so bad text simply
// looks like a very old version.
TEST(UpdateVersion, ParseStopsAtTheFirstCharacterThatDoesNotFit) {
    const struct {
        const wchar_t* text;
        Components expected;
    } cases[] = {
        {L"1.2.0", {1, 2, 0}},
        {L"1.2.3-beta", {1, 2, 3}},
        {L"1.2a", {1, 2, 0}},
        {L"v1.2", {0, 0, 0}},
        {L"1..2", {1, 0, 0}},
        {L"1.2.", {1, 2, 0}},
        {L"1.2.3.4", {1, 2, 3, 4}},
        {L"", {0, 0, 0}},
        {L"7", {7, 0, 0}},
        {L"010.0002", {10, 2, 0}},
        {L" 1.2", {0, 0, 0}},
        // 2^32 + 5 wraps to 5; 2147483648 wraps to the most negative value.
        {L"4294967301.1", {5, 1, 0}},
        {L"2147483648", {INT32_MIN, 0, 0}},
    };
    // Printing the text in quotes keeps the empty case and the one with a leading blank apart in a
    // failure message.
    for (const auto& c : cases) {
        EXPECT_EQ(ParseVersion(c.text), c.expected) << testing::PrintToString(std::wstring(c.text));
    }
}

TEST(UpdateVersion, CompareExtendsWithZerosAndComparesSigned) {
    const struct {
        Components a;
        Components b;
        int expected;
    } cases[] = {
        {{1, 0}, {1, 0, 0}, 0},      {{1, 0, 0, 1}, {1, 0, 0}, 1}, {{1, 0, 0}, {1, 0, 0, 1}, -1},
        {{1, 2, 0}, {1, 10, 0}, -1}, {{2, 0, 0}, {1, 99, 99}, 1},  {{INT32_MIN, 0, 0}, {1, 0, 0}, -1},
        {{0, 0, 0}, {0, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CompareVersions(c.a, c.b), c.expected)
            << testing::PrintToString(c.a) << " vs " << testing::PrintToString(c.b);
    }
}

// The version text becomes part of a file name, so the guard lets through only digits, dots,
// letters and hyphens after a leading digit. Two lengths are pinned: a tail of 32 characters
// counted from the hyphen passes and 33 fails, and a text of 64 digits passes and 65 fails.
TEST(UpdateVersion, OnlyPlainDottedVersionsMayNameAnInstaller) {
    // No comma stands between the last two literals, so the compiler joins them into one entry:
    // "1.2.3" and a tail of 32 characters, the hyphen included.
    const char* const accepted[] = {"1.0.1",
                                    "1.2.0",
                                    "10.20.30.40",
                                    "1.2.0-rc.1",
                                    "1.2.0beta2",
                                    "2",
                                    "1.2.3-",
                                    "1.2.3.",
                                    "1.2.3-"
                                    "0123456789abcdefghijklmnopqrstu"};
    for (const char* version : accepted) {
        EXPECT_TRUE(IsPlainVersionText(version)) << version;
    }
    // Each entry breaks one rule: an empty text, a start other than a digit, path separators, a
    // colon that would name a file stream, blanks, an underscore, bytes outside ASCII, a wildcard,
    // and a tail of 33 characters.
    const char* const refused[] = {"",
                                   "v1.2",
                                   ".1.2",
                                   "1.2.0/../../evil",
                                   "1.2.0\\..\\evil",
                                   "..\\..\\x",
                                   "1.2.0:stream",
                                   "1.2.0 beta",
                                   "1.2.0\t",
                                   "1.2.0_x",
                                   "1.2.0\xE3\x81\x82",
                                   "1.2.0*",
                                   "1.2.3-0123456789abcdefghijklmnopqrstuv"};
    for (const char* version : refused) {
        EXPECT_FALSE(IsPlainVersionText(version)) << version;
    }
    // The explicit length of 7 keeps the NUL and the x behind it. Built from the bare literal, the
    // string would end at the NUL and be the accepted text 1.2.0.
    EXPECT_FALSE(IsPlainVersionText(std::string("1.2.0\0x", 7)));
    // The file name stays short whatever the digits.
    EXPECT_TRUE(IsPlainVersionText(std::string(64, '1')));
    EXPECT_FALSE(IsPlainVersionText(std::string(65, '1')));
}

TEST(UpdateVersion, InstallerPathCarriesTheVersionOrNothing) {
    EXPECT_EQ(InstallerPathFor(L"C:\\d\\update", "1.2.0"), L"C:\\d\\update\\sorvin-setup-1.2.0.exe");
    EXPECT_EQ(InstallerPathFor(L"C:\\d\\update", "1.2.0-rc.1"),
              L"C:\\d\\update\\sorvin-setup-1.2.0-rc.1.exe");
    // A refused version gives an empty path instead of one that climbs out of the update
    // directory, so callers have to treat an empty result as a refusal.
    EXPECT_EQ(InstallerPathFor(L"C:\\d\\update", "1.2\\..\\..\\x"), L"");
}

// The length is passed beside the value because it follows GetEnvironmentVariableW: 0 for a
// missing or empty variable, the character count when the value fits, and the needed size with its
// terminator when it does not.
TEST(UpdateSource, TestInstanceOverrideNeedsOneTo1023Characters) {
    const std::wstring builtIn = L"https://updates.example/apps_history/sorvin/version.json";
    const std::wstring value = L"http://127.0.0.1:8000/v.json";
    const auto length = static_cast<unsigned long>(value.size());
    EXPECT_EQ(ChooseUpdateUrl(true, value, length, builtIn), value);
    // The same valid value is ignored once the instance is not a test instance, so the environment
    // cannot redirect a normal run.
    EXPECT_EQ(ChooseUpdateUrl(false, value, length, builtIn), builtIn);
    EXPECT_EQ(ChooseUpdateUrl(true, L"", 0, builtIn), builtIn);
    // 1025 is what Windows reports for a value of 1024 characters when the buffer is too small;
    // the value itself is then unusable, hence the empty string here.
    EXPECT_EQ(ChooseUpdateUrl(true, L"", 1025, builtIn), builtIn);
    EXPECT_EQ(ChooseUpdateUrl(true, L"", 0, L""), L"");
}

// Sets or removes one environment variable for the life of the object.
class ScopedEnvironment {
  public:
    // The old value has to be read before the new one is set. A null value removes the variable.
    // Only the name's pointer is kept, so the name must outlive the object, as the string literals
    // used here do.
    ScopedEnvironment(const wchar_t* name, const std::wstring* value) : name_(name) {
        wchar_t buffer[32768];
        const DWORD length = GetEnvironmentVariableW(name, buffer, 32768);
        // Zero covers a missing and an empty variable alike, and the destructor then removes it. A
        // length of 32768 or more would mean that the buffer was not filled.
        had_ = length > 0 && length < 32768;
        if (had_) {
            old_.assign(buffer, length);
        }
        SetEnvironmentVariableW(name, value != nullptr ? value->c_str() : nullptr);
    }
    // Nested objects are destroyed in reverse order, so each puts back what it found and the
    // outermost one restores the starting state.
    ~ScopedEnvironment() { SetEnvironmentVariableW(name_, had_ ? old_.c_str() : nullptr); }
    // A copy would restore the old value a second time, possibly after someone else had changed
    // it.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    const wchar_t* name_;
    bool had_ = false;
    std::wstring old_;
};

// The data directory decides whether this is a test instance, and that is settled only when
// ResolveDataDirectory runs; the update URL is read afresh by each UpdateSourceUrl call. So the
// test resolves again after each change of SORVIN_DATA_DIR but not after a change of
// SORVIN_UPDATE_URL.
TEST(UpdateSource, UpdateUrlReadsTheEnvironmentOfATestInstanceAtEveryCall) {
    const std::wstring dataDir = L"C:\\sorvin-update-source-test";
    const std::wstring url1023 = L"http://127.0.0.1/" + std::wstring(1023 - 17, L'a');
    const std::wstring url1024 = url1023 + L"b";
    ASSERT_EQ(url1023.size(), 1023u);
    {
        ScopedEnvironment data(L"SORVIN_DATA_DIR", &dataDir);
        ResolveDataDirectory();
        ASSERT_TRUE(IsTestInstance());
        {
            ScopedEnvironment url(L"SORVIN_UPDATE_URL", &url1023);
            EXPECT_EQ(UpdateSourceUrl(), url1023);
            EXPECT_TRUE(IsUpdateSourceConfigured());
        }
        {
            ScopedEnvironment url(L"SORVIN_UPDATE_URL", &url1024);
            EXPECT_EQ(UpdateSourceUrl(), BuiltInUpdateUrl());
        }
        {
            const std::wstring empty;
            ScopedEnvironment url(L"SORVIN_UPDATE_URL", &empty);
            EXPECT_EQ(UpdateSourceUrl(), BuiltInUpdateUrl());
        }
        // The inner scopes have ended, so the variable is back to its earlier state and the
        // built-in URL must show again.
        EXPECT_EQ(UpdateSourceUrl(), BuiltInUpdateUrl());
        EXPECT_EQ(IsUpdateSourceConfigured(), !BuiltInUpdateUrl().empty());
    }
    {
        // Without the data directory variable the process is no test instance, and the URL that
        // was accepted above must now be ignored.
        ScopedEnvironment data(L"SORVIN_DATA_DIR", nullptr);
        ScopedEnvironment url(L"SORVIN_UPDATE_URL", &url1023);
        ResolveDataDirectory();
        ASSERT_FALSE(IsTestInstance());
        EXPECT_EQ(UpdateSourceUrl(), BuiltInUpdateUrl());
    }
    // Both variables are restored by now. Resolving once more brings the process-wide directory
    // back in line with them for the tests that follow.
    ResolveDataDirectory();
}

TEST(UpdateSource, BuiltInUrlUsesHttpsAndTheFixedPath) {
    const std::wstring url = BuiltInUpdateUrl();
    // A build has either an update host or trust in the test key, never both and never neither.
    // This branch checks the build without a host, the lines after it the one with a host.
    if (url.empty()) {
        EXPECT_TRUE(BuildTrustsTestKey()) << "a build without an update host may trust the test key only";
        return;
    }
    EXPECT_EQ(url.rfind(L"https://", 0), 0u);
    // The fixed path is 33 characters long, so this compares the end of the URL and leaves the
    // host name open.
    EXPECT_EQ(url.substr(url.size() - 33), L"/apps_history/sorvin/version.json");
    EXPECT_FALSE(BuildTrustsTestKey());
}

TEST(UpdateSignedMessage, TagVersionAndDigestSeparatedByLineFeeds) {
    const std::string digest(64, 'a');
    const std::string message = BuildSignedMessage("SorvinUpdate1", "1.2.0", digest);
    EXPECT_EQ(message, "SorvinUpdate1\n1.2.0\n" + digest);
    // 13 + 1 + 5 + 1 + 64 makes 84 bytes: two line feeds between three fields and none at the end.
    // An added or missing byte would make signatures fail to verify.
    EXPECT_EQ(message.size(), 13u + 1 + 5 + 1 + 64);
    // The version's bytes go in as they are, not normalised.
    EXPECT_EQ(BuildSignedMessage("SorvinUpdate1", "01.2", digest), "SorvinUpdate1\n01.2\n" + digest);
    EXPECT_EQ(BuiltInSigningTag().size(), kSigningTagLength);
    // Printable ASCII excludes the line feed, so the tag cannot shift the borders between the
    // message's fields.
    for (const char c : BuiltInSigningTag()) {
        EXPECT_TRUE(c >= 0x20 && c <= 0x7E);
    }
    // The blob has the layout of a CNG public key: a magic of four bytes, which reads ECS1 for
    // ECDSA P-256, then the coordinate size as a little-endian 32-bit number, then X and Y.
    const P256PublicKeyBlob& blob = BuiltInPublicKeyBlob();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(blob.data()), 4), "ECS1");
    EXPECT_EQ(blob[4], 32);
    // The OR is zero only if the three upper bytes of the size are all zero, so the size is
    // exactly 32.
    EXPECT_EQ(blob[5] | blob[6] | blob[7], 0);
}

TEST(UpdateSignedMessage, BuiltInKeyIsAPointOnTheCurve) {
    // The configuration checks only the form of the key; Windows also refuses a point off the curve here
    // (Wine imports any point, and the release tool's sign and verify catch a wrong key as well).
    BCRYPT_ALG_HANDLE provider = nullptr;
    ASSERT_TRUE(
        BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&provider, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0)));
    BCRYPT_KEY_HANDLE key = nullptr;
    // BCryptImportKeyPair takes a pointer to non-const bytes, so it gets a local copy instead of
    // the shared constant.
    P256PublicKeyBlob blob = BuiltInPublicKeyBlob();
    EXPECT_TRUE(BCRYPT_SUCCESS(BCryptImportKeyPair(provider, nullptr, BCRYPT_ECCPUBLIC_BLOB, &key,
                                                   blob.data(), static_cast<ULONG>(blob.size()), 0)));
    // The key stays null when the import is refused. It is destroyed before its provider is
    // closed.
    if (key != nullptr) {
        BCryptDestroyKey(key);
    }
    BCryptCloseAlgorithmProvider(provider, 0);
}

TEST(UpdateDigest, HexIsLowerCaseHighNibbleFirst) {
    Sha256Digest digest{};
    // The bytes rise by 8 from 0x0F: 0f, 17, 1f, 27 at the start and ef, f7, ff at the end. The
    // last one, 31 * 8 + 15 = 263, wraps to 07. Bytes below 0x10 show that the leading zero is
    // kept, and unequal nibbles would reveal a swapped order.
    for (size_t i = 0; i < digest.size(); ++i) {
        digest[i] = static_cast<unsigned char>(i * 8 + 0x0F);
    }
    const std::string hex = DigestToHex(digest);
    ASSERT_EQ(hex.size(), 64u);
    EXPECT_EQ(hex.substr(0, 8), "0f171f27");
    EXPECT_EQ(hex.substr(56), "eff7ff07");
}

TEST(UpdateDigest, KnownSha256OfBytesAndFiles) {
    Sha256Digest digest{};
    ASSERT_TRUE(Sha256("abc", digest));
    EXPECT_EQ(DigestToHex(digest), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring path = std::wstring(temp) + L"sorvin-hash-test.bin";
    // Larger than one read chunk, so the streaming joins chunks.
    std::string bytes(65536 * 2 + 17, 'x');
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    // The file was opened without sharing, so HashFile could not open it before this handle is
    // closed.
    CloseHandle(file);
    Sha256Digest expected{};
    // The in-memory digest of the same bytes is the reference, so the file path is checked against
    // the function that the known "abc" digest has just confirmed.
    ASSERT_TRUE(Sha256(bytes, expected));
    ASSERT_TRUE(HashFile(path, digest));
    EXPECT_EQ(digest, expected);
    DeleteFileW(path.c_str());
    // A missing file must be reported as a failure, not as the digest of no bytes.
    EXPECT_FALSE(HashFile(path, digest));

    // An empty file has the digest of no bytes.
    file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    CloseHandle(file);
    ASSERT_TRUE(HashFile(path, digest));
    EXPECT_EQ(DigestToHex(digest), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    DeleteFileW(path.c_str());
}

// Notes add a blank line, the notes and a line feed between the first sentence and the question.
// The tail begins with a line feed of its own, so a blank line precedes the question either way.
TEST(UpdateTexts, PromptWithAndWithoutNotes) {
    const std::wstring tail =
        L"\n今すぐ更新しますか？\n（Sorvin "
        L"はいったん終了し、更新後に自動で起動します。メモ・設定はそのまま引き継がれます）";
    EXPECT_EQ(UpdatePromptText(L"1.2.0", L"1.0.0", L""),
              L"Sorvin の新しいバージョン 1.2.0 があります（現在 1.0.0）。\n" + tail);
    EXPECT_EQ(UpdatePromptText(L"1.2.0", L"1.0.0", L"修正\n改善"),
              L"Sorvin の新しいバージョン 1.2.0 があります（現在 1.0.0）。\n\n修正\n改善\n" + tail);
    EXPECT_EQ(UpdateFailedText(L"サーバーに接続できませんでした。"),
              L"更新を確認できませんでした。\nサーバーに接続できませんでした。");
    EXPECT_EQ(UpToDateText(L"1.0.0"), L"最新のバージョンです（1.0.0）。");
}
TEST(UpdateTexts, LongNotesAreCutToTwentyLinesAndAThousandCharacters) {
    // Joins copies of one line with line feeds and puts none at the end, so the count equals the
    // number of lines shown.
    auto lines = [](size_t count, const std::wstring& line = L"x") {
        std::wstring text;
        for (size_t i = 0; i < count; ++i) {
            text += (i > 0 ? L"\n" : L"") + line;
        }
        return text;
    };
    const std::wstring thousand(1000, L'あ');
    const std::wstring pair = L"\xD83D\xDE00"; // one character in two UTF-16 units
    // Line feeds count toward the 1000 characters, the ellipsis does not: three lines of 600 give
    // 600 + 1 + 399. A surrogate pair is not split: after 999 letters its first half would be
    // number 1000, so the whole pair goes.
    const struct {
        std::wstring notes;
        std::wstring shown;
    } cases[] = {
        {L"", L""},
        {lines(20), lines(20)},
        {lines(20) + L"\n\n", lines(20) + L"\n\n"}, // only empty lines would be cut
        {lines(21), lines(20) + L"…"},
        {lines(20000), lines(20) + L"…"},
        {lines(30, L"y\r"), lines(20, L"y") + L"…"}, // CR LF is one line break, shown as LF
        {thousand, thousand},
        {thousand + L"い", thousand + L"…"},
        {std::wstring(999, L'a') + pair, std::wstring(999, L'a') + L"…"},
        {lines(3, std::wstring(600, L'z')), std::wstring(600, L'z') + L"\n" + std::wstring(399, L'z') + L"…"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PromptNotes(c.notes), c.shown) << c.notes.size();
    }
    // The prompt applies the same cut itself, so callers pass the raw notes.
    EXPECT_EQ(UpdatePromptText(L"1.2.0", L"1.0.0", lines(25)),
              UpdatePromptText(L"1.2.0", L"1.0.0", lines(20) + L"…"));
}

TEST(UpdateTexts, ControlAndBidiCharactersLeaveTheNotesBeforeTheyAreCut) {
    const std::wstring tail =
        L"\n今すぐ更新しますか？\n（Sorvin "
        L"はいったん終了し、更新後に自動で起動します。メモ・設定はそのまま引き継がれます）";
    const std::wstring head = L"Sorvin の新しいバージョン 1.2.0 があります（現在 1.0.0）。\n";
    // A NUL would end the box's text inside the notes: what the server wrote after it would stand last.
    const std::wstring withNul = std::wstring(L"修正\0", 3) + L"今すぐ更新しますか？";
    // The NUL goes but the text behind it stays inside the notes, so the program's own question
    // still ends the prompt.
    EXPECT_EQ(UpdatePromptText(L"1.2.0", L"1.0.0", withNul), head + L"\n修正今すぐ更新しますか？\n" + tail);
    // Marks that reorder text and control characters vanish, the various line ends become one line
    // feed, and a tab becomes a space. Of a terminal colour sequence only the escape character
    // goes, which leaves [31m as text. The literals are split after 2028 and 2029 because a hex
    // escape would swallow the e and f that follow.
    const struct {
        std::wstring notes;
        std::wstring shown;
    } cases[] = {
        {std::wstring(L"a\0b", 3), L"ab"},
        {L"\x202E\x74\x78\x74\x2E\x65\x78\x65\x202C", L"txt.exe"},
        {L"\x200E\x200F\x061C\x202A\x202B\x202D\x2066\x2067\x2068\x2069x", L"x"},
        {L"\x01\x07\x08\x0B\x0C\x1B[31m\x7F\x85\x9Fz", L"[31mz"},
        {L"a\r\nb\rc\nd\x2028"
         L"e\x2029"
         L"f",
         L"a\nb\nc\nd\ne\nf"},
        {L"a\tb", L"a b"},
        {std::wstring(3, L'\0'), L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PlainNotes(c.notes), c.shown) << testing::PrintToString(WideToUtf8(c.notes));
    }
    // Only text counts toward the limits: 2000 NULs between the lines cut nothing.
    std::wstring padded;
    for (int line = 0; line < 20; ++line) {
        padded += (line > 0 ? L"\n" : L"") + std::wstring(100, L'\0') + L"x";
    }
    // 20 letters and 19 line feeds remain, far below the limits, although the raw notes hold over
    // 2000 characters.
    EXPECT_EQ(PromptNotes(padded).size(), 39u);
    // Notes of nothing but controls leave no empty block above the question; the question ends the text.
    EXPECT_EQ(UpdatePromptText(L"1.2.0", L"1.0.0", std::wstring(5, L'\x202E')), head + tail);
    std::wstring hostile;
    // Mixes a direction mark, a CR LF and a NUL into 40 lines, so that stripping, line joining and
    // cutting all act on the same notes.
    for (int line = 0; line < 40; ++line) {
        hostile += L"\x202E\r\n" + std::wstring(L"\0", 1) + L"y";
    }
    const std::wstring prompt = UpdatePromptText(L"1.2.0", L"1.0.0", hostile);
    // Without this check a prompt shorter than the tail would make the subtraction below wrap
    // around.
    ASSERT_GE(prompt.size(), tail.size());
    EXPECT_EQ(prompt.substr(prompt.size() - tail.size()), tail);
    EXPECT_EQ(prompt.find(L'\0'), std::wstring::npos);
    EXPECT_EQ(prompt.find(L'\x202E'), std::wstring::npos);
}

TEST(UpdateInstallOutcome, RecordReadsBackAndAnythingElseIsNoRecord) {
    // The start time is larger than 32 bits can hold, so the round trip also shows that no digits
    // are lost.
    const LaunchRecord record{"1.2.0-rc.1", 13300000000, true};
    const auto read = ParseLaunchRecord(FormatLaunchRecord(record));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->version, "1.2.0-rc.1");
    EXPECT_EQ(read->startedAt, 13300000000u);
    EXPECT_TRUE(read->reported);
    // In turn: no text, a missing final line feed, an extra line, a version the plain guard
    // refuses, a negative time, an unknown state, and a time beyond 64 bits. A damaged record is
    // dropped whole, never read in part.
    for (const char* text :
         {"", "1.2.0\n1\npending", "1.2.0\n1\npending\nmore", "..\\x\n1\npending\n", "1.2.0\n-1\npending\n",
          "1.2.0\n1\nmaybe\n", "1.2.0\n99999999999999999999\npending\n"}) {
        EXPECT_FALSE(ParseLaunchRecord(text).has_value()) << text;
    }
}

// An offer is held only if it names the recorded version, the running version is still older, and
// the time lies from the start up to, but not including, the start plus kHoldBackSeconds.
TEST(UpdateInstallOutcome, OnlyTheVersionThatDidNotTakeIsHeldBackAndOnlyForADay) {
    const std::uint64_t started = 13300000000;
    const LaunchRecord record{"1.0.1", started, false};
    const struct {
        const char* offered;
        const wchar_t* current;
        std::uint64_t now;
        bool held;
    } cases[] = {
        {"1.0.1", L"1.0.0", started, true},
        {"1.0.1", L"1.0.0", started + kHoldBackSeconds - 1, true},
        {"1.0.1", L"1.0.0", started + kHoldBackSeconds, false},
        {"1.0.1", L"1.0.0", started - 1, false}, // a clock set back holds nothing for ever
        {"1.0.2", L"1.0.0", started, false},     // a newer release is offered at once
        {"1.0.1", L"1.0.1", started, false},     // it took
        {"1.0.1", L"1.1.0", started, false},
    };
    for (const auto& c : cases) {
        // The difference is unsigned, so a failure in the case one second before the start prints
        // 18446744073709551615 and not -1.
        EXPECT_EQ(HoldsBack(record, c.offered, c.current, c.now), c.held)
            << c.offered << " " << WideToUtf8(c.current) << " " << c.now - started;
    }
}
} // namespace

// The manifest: reading, the version decision, the signature, and the independent cross-check of the
// signature scheme with Python's cryptography package.
#include "TestServer.h"

#include "ReleaseManifest.h"
#include "SigningKey.h"
#include "update/Manifest.h"
#include "update/SignedMessage.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

using test_server::Quoted;
using test_server::SharedServer;
using test_server::TestServer;

namespace {
// The tag is signed together with the version and the digest, so a signature made under one tag
// does not count under another. The tests use a differing last character to show that.
constexpr char kTag[] = "TestSigningT1";
const std::string kDigest = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

// Rebuilds the key file's text from the stored pair and runs it through the tool's own parser, so
// the tests sign with a key read the same way as a real one. On failure the error is recorded and
// a default key is returned, since a function with a result cannot use a fatal assertion.
SigningKey TestSigningKey() {
    SigningKey key;
    const auto pair = test_server::ReadTestKey();
    EXPECT_TRUE(pair.has_value()) << "the test key file cannot be read";
    if (pair) {
        std::string errorText;
        EXPECT_TRUE(ParseKeyFile("d=" + pair->d + "\nxy=" + pair->xy + "\n", key, errorText)) << errorText;
    }
    return key;
}

// Signs exactly the strings it is given, without checking or changing them. That lets tests make
// valid signatures over an upper-case digest, a short digest or an odd version, so that a later
// refusal must have another reason than a bad signature.
std::string SignatureOver(const SigningKey& key, std::string_view tag, const std::string& version,
                          const std::string& sha256) {
    P256Signature signature{};
    EXPECT_TRUE(SignMessage(key, BuildSignedMessage(tag, version, sha256), signature));
    return EncodeBase64(signature);
}

// The defaults are values that verify, so a test names only the field it wants to change. Nothing
// is normalised here, unlike in ReadManifest, which lowers the digest's case.
UpdateManifest Manifest(const std::string& version, const std::string& signature,
                        const std::string& url = "http://127.0.0.1/setup.exe",
                        const std::string& sha256 = kDigest) {
    UpdateManifest manifest;
    manifest.version = version;
    manifest.url = url;
    manifest.sha256 = sha256;
    manifest.signature = signature;
    return manifest;
}

std::string Base64Of(const std::string& bytes) {
    DWORD length = 0;
    const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
    const auto* data = reinterpret_cast<const BYTE*>(bytes.data());
    // The first call only measures, and its length includes the terminating NUL. The second call
    // writes the text and sets the length without the NUL, so the final resize cuts exactly that
    // one character.
    CryptBinaryToStringA(data, static_cast<DWORD>(bytes.size()), flags, nullptr, &length);
    std::string text(length, '\0');
    CryptBinaryToStringA(data, static_cast<DWORD>(bytes.size()), flags, text.data(), &length);
    text.resize(length);
    return text;
}

std::string DecodeBase64(const std::string& text) {
    DWORD size = 0;
    // A length of 0 tells the API to read up to the terminating NUL. The first call yields the
    // size and the second fills the buffer.
    CryptStringToBinaryA(text.c_str(), 0, CRYPT_STRING_BASE64, nullptr, &size, nullptr, nullptr);
    std::string bytes(size, '\0');
    CryptStringToBinaryA(text.c_str(), 0, CRYPT_STRING_BASE64, reinterpret_cast<BYTE*>(bytes.data()), &size,
                         nullptr, nullptr);
    return bytes;
}

// r||s as the DER SEQUENCE of two INTEGERs that other tools produce.
std::string DerOf(const std::string& raw) {
    auto integer = [](std::string value) {
        // DER wants the shortest form, so leading zero bytes go as long as the next byte has its
        // top bit clear: 00 00 7F becomes 7F, while 00 80 stays. The size check keeps one byte for
        // the value zero.
        while (value.size() > 1 && value[0] == '\0' && (static_cast<unsigned char>(value[1]) & 0x80) == 0) {
            value.erase(0, 1);
        }
        // DER integers are signed, so a value whose first byte is 0x80 or more needs a zero in
        // front to stay positive. A 32-byte number then takes 33 bytes.
        if (static_cast<unsigned char>(value[0]) & 0x80) {
            value.insert(value.begin(), '\0');
        }
        return std::string("\x02", 1) + static_cast<char>(value.size()) + value;
    };
    const std::string body = integer(raw.substr(0, 32)) + integer(raw.substr(32, 32));
    // One length byte is enough: two integers of at most 33 bytes, each with a 2-byte header, make
    // at most 70, below the 128 where the long form begins.
    return std::string("\x30", 1) + static_cast<char>(body.size()) + body;
}

P256PublicKeyBlob TestKeyBlob() {
    return PublicKeyBlob(TestSigningKey());
}

TEST(UpdateManifestRead, MembersMatchWithoutCaseFirstOccurrenceWins) {
    UpdateManifest manifest;
    std::wstring errorText;
    // The text starts with a UTF-8 byte order mark, which must be skipped. "Version" comes before
    // "version", so 1.2.0 wins over 9.9.9, and the unknown member "other" is passed over.
    ASSERT_TRUE(ReadManifest(
        "\xEF\xBB\xBF{\"Version\": \"1.2.0\", \"version\": \"9.9.9\", \"URL\": \"http://h/s.exe\", "
        "\"sha256\": \"ABCdef\", \"signature\": \"c2ln\", \"notes\": \"\\u4fee\\u6b63\", "
        "\"other\": [1, 2]}",
        manifest, errorText));
    EXPECT_EQ(manifest.version, "1.2.0");
    EXPECT_EQ(manifest.url, "http://h/s.exe");
    // The digest is lowered in case while reading, which the signature check relies on. The
    // signature stays as it is, since case matters in Base64.
    EXPECT_EQ(manifest.sha256, "abcdef");
    EXPECT_EQ(manifest.signature, "c2ln");
    EXPECT_EQ(manifest.notes, "\xE4\xBF\xAE\xE6\xAD\xA3");
}

TEST(UpdateManifestRead, NonStringMembersReadAsEmpty) {
    UpdateManifest manifest;
    std::wstring errorText;
    ASSERT_TRUE(
        ReadManifest("{\"version\": 1.1, \"url\": null, \"notes\": {\"a\": \"b\"}}", manifest, errorText));
    EXPECT_EQ(manifest.version, "");
    EXPECT_EQ(manifest.url, "");
    EXPECT_EQ(manifest.notes, "");
    // 1.1 would be above the running version as text, but as a JSON number it reads as empty, and
    // an empty version is never newer.
    EXPECT_FALSE(IsNewerThanCurrent(manifest));
}

TEST(UpdateManifestRead, AnythingButOneObjectIsAFormatError) {
    const char* const bodies[] = {
        "", "not json", "[]", "\"1.2.0\"", "{\"version\": \"1.2.0\"} x", "{\"version\": "};
    for (const char* body : bodies) {
        UpdateManifest manifest;
        std::wstring errorText;
        EXPECT_FALSE(ReadManifest(body, manifest, errorText)) << body;
        EXPECT_EQ(errorText, L"更新情報（version.json）の形式が正しくありません。") << body;
    }
}

TEST(UpdateManifestRead, NewerOnlyWhenTheVersionIsAboveTheRunningOne) {
    const struct {
        const char* version;
        bool newer;
    } cases[] = {{"", false},     {"1.0.0", false}, {"1.0", false},  {"0.9.9", false},     {"1.0.0.1", true},
                 {"1.0.1", true}, {"2", true},      {"v2.0", false}, {"1.0.0-rc1", false}, {"1.1beta", true}};
    for (const auto& c : cases) {
        UpdateManifest manifest;
        manifest.version = c.version;
        EXPECT_EQ(IsNewerThanCurrent(manifest), c.newer) << c.version;
    }
}

TEST(UpdateManifestSignature, SignedManifestPassesAndEveryCoveredFieldMatters) {
    const SigningKey key = TestSigningKey();
    const P256PublicKeyBlob blob = PublicKeyBlob(key);
    // One signature serves all the checks below. Each later call changes a single input, so a
    // refusal can be traced to that input.
    const std::string signature = SignatureOver(key, kTag, "1.0.1", kDigest);
    EXPECT_TRUE(VerifyManifestSignatureWith(Manifest("1.0.1", signature), blob, kTag));
    // The URL is not covered: the installer's digest protects it.
    EXPECT_TRUE(VerifyManifestSignatureWith(Manifest("1.0.1", signature, "https://mirror.example/x.exe"),
                                            blob, kTag));

    EXPECT_FALSE(VerifyManifestSignatureWith(Manifest("1.0.2", signature), blob, kTag));
    // A trailing space is enough to fail: the version is compared as it stands and not trimmed
    // first.
    EXPECT_FALSE(VerifyManifestSignatureWith(Manifest("1.0.1 ", signature), blob, kTag));
    std::string otherDigest = kDigest;
    // The replacement is always a different hex digit, so the digest stays well formed and only
    // its value changes.
    otherDigest[10] = otherDigest[10] == '0' ? '1' : '0';
    EXPECT_FALSE(
        VerifyManifestSignatureWith(Manifest("1.0.1", signature, "http://h/s.exe", otherDigest), blob, kTag));
    EXPECT_FALSE(VerifyManifestSignatureWith(Manifest("1.0.1", signature), blob, "TestSigningT2"));

    // Another key does not verify it.
    SigningKey other;
    ASSERT_TRUE(GenerateSigningKey(other));
    EXPECT_FALSE(VerifyManifestSignatureWith(Manifest("1.0.1", signature), PublicKeyBlob(other), kTag));
}

TEST(UpdateManifestSignature, DigestIsSignedInLowerCase) {
    const SigningKey key = TestSigningKey();
    const P256PublicKeyBlob blob = PublicKeyBlob(key);
    std::string upper = kDigest;
    for (char& c : upper) {
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    }
    // Goes through ReadManifest on purpose, because that is where the digest's case is lowered;
    // the Manifest helper would keep the capitals.
    auto read = [&](const std::string& signature) {
        UpdateManifest manifest;
        std::wstring errorText;
        EXPECT_TRUE(ReadManifest("{\"version\": \"1.0.1\", \"url\": \"http://h/s.exe\", \"sha256\": " +
                                     Quoted(upper) + ", \"signature\": " + Quoted(signature) + "}",
                                 manifest, errorText));
        return manifest;
    };
    EXPECT_TRUE(VerifyManifestSignatureWith(read(SignatureOver(key, kTag, "1.0.1", kDigest)), blob, kTag));
    // This signature covers the upper-case digest, which is even what the document contains. It
    // still fails, because the check sees the lowered digest. A signing tool therefore has to
    // lower the digest before it signs.
    EXPECT_FALSE(VerifyManifestSignatureWith(read(SignatureOver(key, kTag, "1.0.1", upper)), blob, kTag));
}

TEST(UpdateManifestSignature, OnlyRaw64ByteSignaturesInBase64) {
    const SigningKey key = TestSigningKey();
    const P256PublicKeyBlob blob = PublicKeyBlob(key);
    const std::string good = SignatureOver(key, kTag, "1.0.1", kDigest);
    const std::string raw = DecodeBase64(good);
    ASSERT_EQ(raw.size(), 64u);
    // The refused forms are nothing, one byte too few, one too many, the DER form, and text that
    // is no Base64. The last one drops four characters: 64 bytes encode to 88 characters ending in
    // "==", so 84 remain, which decode cleanly to 63 bytes.
    const std::string refused[] = {
        "",
        Base64Of(raw.substr(0, 63)),
        Base64Of(raw + "x"),
        Base64Of(DerOf(raw)),
        "not base64 at all!",
        good.substr(0, good.size() - 4),
    };
    for (const auto& signature : refused) {
        EXPECT_FALSE(VerifyManifestSignatureWith(Manifest("1.0.1", signature), blob, kTag)) << signature;
    }
    // A flipped bit in r or s.
    std::string flipped = raw;
    // Bytes 0 to 31 are r and 32 to 63 are s, so index 40 lies in s. The length stays right, which
    // leaves the arithmetic of the check to refuse it.
    flipped[40] = static_cast<char>(flipped[40] ^ 0x01);
    EXPECT_FALSE(VerifyManifestSignatureWith(Manifest("1.0.1", Base64Of(flipped)), blob, kTag));
}

TEST(UpdateManifestSignature, ManifestMustNameAnInstallerWithA64ByteDigest) {
    const SigningKey key = TestSigningKey();
    const P256PublicKeyBlob blob = PublicKeyBlob(key);
    // The URL is not part of the signed message, so the signature here is valid. The empty URL has
    // to be refused by a check of its own.
    EXPECT_FALSE(VerifyManifestSignatureWith(
        Manifest("1.0.1", SignatureOver(key, kTag, "1.0.1", kDigest), ""), blob, kTag));
    // The 63-character digest is also the one that gets signed, so the signature matches and only
    // the rule on the digest's length can refuse the manifest.
    const std::string shortDigest = kDigest.substr(0, 63);
    EXPECT_FALSE(VerifyManifestSignatureWith(
        Manifest("1.0.1", SignatureOver(key, kTag, "1.0.1", shortDigest), "http://h/s.exe", shortDigest),
        blob, kTag));
    // An invalid public key never verifies.
    P256PublicKeyBlob broken = blob;
    // Inverting one byte of the key must lead to a plain refusal, whether the key fails to load or
    // the signature fails to match.
    broken[20] = static_cast<unsigned char>(broken[20] ^ 0xFF);
    EXPECT_FALSE(VerifyManifestSignatureWith(Manifest("1.0.1", SignatureOver(key, kTag, "1.0.1", kDigest)),
                                             broken, kTag));
}

TEST(UpdateManifestSignature, ValidlySignedVersionThatIsNoPlainVersionIsRefused) {
    const SigningKey key = TestSigningKey();
    const P256PublicKeyBlob blob = PublicKeyBlob(key);
    for (const std::string& version :
         std::vector<std::string>{"1.0.1\\..\\..\\evil", "1.0.1/../x", "1.0.1:x", "2 .0"}) {
        // Each version is signed as it stands, so the signature is valid and the form of the
        // version is the only reason to refuse. The version later becomes part of the installer's
        // file name, where separators and colons would change the path.
        EXPECT_FALSE(VerifyManifestSignatureWith(
            Manifest(version, SignatureOver(key, kTag, version, kDigest)), blob, kTag))
            << version;
    }
}

TEST(UpdateManifestSignature, SignatureOrUrlWithAnEmbeddedNulIsRefused) {
    // The decoder and the URL parser read up to the first NUL; what follows it must not ride along.
    const SigningKey key = TestSigningKey();
    const P256PublicKeyBlob blob = PublicKeyBlob(key);
    const std::string signature = SignatureOver(key, kTag, "1.0.1", kDigest);
    auto read = [&](const std::string& url, const std::string& signatureText) {
        UpdateManifest manifest;
        std::wstring errorText;
        EXPECT_TRUE(ReadManifest("{\"version\": \"1.0.1\", \"url\": " + url + ", \"sha256\": " +
                                     Quoted(kDigest) + ", \"signature\": " + signatureText + "}",
                                 manifest, errorText));
        return manifest;
    };
    const std::string url = "\"http://h/s.exe\"";
    // The unchanged document must pass first; without that, the refusals below could come from a
    // mistake in the template.
    ASSERT_TRUE(VerifyManifestSignatureWith(read(url, Quoted(signature)), blob, kTag));
    const UpdateManifest nulInSignature = read(url, "\"" + signature + "\\u0000trailing\"");
    // The NUL and the eight letters of "trailing" make 9 more characters. This proves that the
    // reader kept them and that the check really saw them.
    ASSERT_EQ(nulInSignature.signature.size(), signature.size() + 9);
    EXPECT_FALSE(VerifyManifestSignatureWith(nulInSignature, blob, kTag));
    // The signature does not cover the URL, so it stays valid here, and only a separate look at
    // the URL can notice the NUL.
    const UpdateManifest nulInUrl =
        read("\"http://h/s.exe\\u0000http://elsewhere/x.exe\"", Quoted(signature));
    ASSERT_GT(nulInUrl.url.size(), 14u);
    EXPECT_FALSE(VerifyManifestSignatureWith(nulInUrl, blob, kTag));
}

TEST(UpdateManifestSignature, BuildTrustsTheTestKeyOnlyWithoutUpdateHost) {
    if (!BuildTrustsTestKey()) {
        GTEST_SKIP() << "this build trusts a publisher's key";
    }
    const SigningKey key = TestSigningKey();
    EXPECT_EQ(PublicKeyBlob(key), BuiltInPublicKeyBlob());
    // Uses the tag built into the program and not kTag, because VerifyManifestSignature takes no
    // key or tag and goes by the built-in pair.
    const std::string signature = SignatureOver(key, BuiltInSigningTag(), "1.0.1", kDigest);
    EXPECT_TRUE(VerifyManifestSignature(Manifest("1.0.1", signature)));
}

// Kept apart from the plain tests so that only those that need the server depend on its start. A
// failed start ends SetUp fatally, so the body does not run with a null pointer.
class UpdateManifestServer : public testing::Test {
  protected:
    void SetUp() override {
        server_ = SharedServer();
        ASSERT_NE(server_, nullptr) << "the loopback test server did not start";
    }
    TestServer& server() { return *server_; }

  private:
    TestServer* server_ = nullptr;
};

TEST_F(UpdateManifestServer, LoadReadsTheFetchedDocumentWithinItsLimit) {
    server().Put(L"/manifest/ok.json", "{\"version\": \"1.2.0\", \"notes\": \"n\"}");
    UpdateManifest manifest;
    std::wstring errorText;
    ASSERT_TRUE(LoadManifestFrom(server().Url(L"/manifest/ok.json"), manifest, errorText));
    EXPECT_EQ(manifest.version, "1.2.0");
    EXPECT_EQ(manifest.notes, "n");

    // Exactly the limit is read (and then judged as JSON); one byte more is refused while streaming.
    const std::string padding = "{\"version\": \"1.2.0\", \"notes\": \"\"}";
    // The frame has 33 characters. Its first 31, then 262111 letters, then the closing two make
    // exactly 262144, and the result is still valid JSON.
    std::string body =
        padding.substr(0, padding.size() - 2) + std::string(262144 - padding.size(), 'x') + "\"}";
    ASSERT_EQ(body.size(), 262144u);
    server().Put(L"/manifest/limit.json", body);
    EXPECT_TRUE(LoadManifestFrom(server().Url(L"/manifest/limit.json"), manifest, errorText))
        << errorText.size();
    // A space after the object is allowed in JSON, so the size alone can be the reason for the
    // refusal.
    server().Put(L"/manifest/large.json", body + " ");
    EXPECT_FALSE(LoadManifestFrom(server().Url(L"/manifest/large.json"), manifest, errorText));
    EXPECT_EQ(errorText, L"ファイルが大きすぎます。");

    EXPECT_FALSE(LoadManifestFrom(server().Url(L"/manifest/missing.json"), manifest, errorText));
    // Transfer errors keep their own text, and only a document that arrived whole but cannot be
    // read gets the format message.
    EXPECT_EQ(errorText, L"サーバーの応答が不正です（HTTP 404）。");
    server().Put(L"/manifest/broken.json", "{\"version\": ");
    EXPECT_FALSE(LoadManifestFrom(server().Url(L"/manifest/broken.json"), manifest, errorText));
    EXPECT_EQ(errorText, L"更新情報（version.json）の形式が正しくありません。");
}

TEST_F(UpdateManifestServer, PythonSignedManifestVerifiesInSorvin) {
    const std::string signature = server().PythonSign(kTag, "1.0.1", kDigest);
    ASSERT_FALSE(signature.empty()) << "the Python signer failed";
    // The signature comes from a second implementation, so this fails if the two sides disagree on
    // the message layout, the byte order or the encoding. A test that signs and verifies with the
    // same code could not notice that.
    EXPECT_TRUE(VerifyManifestSignatureWith(Manifest("1.0.1", signature), TestKeyBlob(), kTag));
    EXPECT_FALSE(VerifyManifestSignatureWith(Manifest("1.0.2", signature), TestKeyBlob(), kTag));
    // Non-ASCII bytes of a version go in unchanged on both sides (refused later as no plain version).
    const std::string notPlain = "1.0.1-\xC3\xA9";
    UpdateManifest manifest = Manifest(notPlain, server().PythonSign(kTag, notPlain, kDigest));
    EXPECT_FALSE(VerifyManifestSignatureWith(manifest, TestKeyBlob(), kTag));
}

TEST_F(UpdateManifestServer, ToolSignedManifestVerifiesInPython) {
    const SigningKey key = TestSigningKey();
    std::string manifestText;
    std::string errorText;
    // The notes contain a line break, quotes and non-ASCII text, so the tool's JSON escaping is
    // tested by both readers.
    ASSERT_TRUE(MakeSignedManifest(key, kTag, "1.2.0", "https://h.example/sorvin-setup.exe", kDigest,
                                   "改善\n\"quoted\"", manifestText, errorText))
        << errorText;
    EXPECT_TRUE(server().PythonVerify(kTag, manifestText));
    // The public key is passed as hex this time, which also checks that PublicKeyHex writes it in
    // the form the Python side reads.
    EXPECT_TRUE(server().PythonVerify(kTag, manifestText, PublicKeyHex(key)));
    EXPECT_FALSE(server().PythonVerify("TestSigningT2", manifestText));
    std::string tampered = manifestText;
    // The first "1.2.0" is the version itself, since the URL does not contain one. The replacement
    // has the same length, so the document stays valid and only the signed value is wrong.
    tampered.replace(tampered.find("1.2.0"), 5, "1.2.1");
    EXPECT_FALSE(server().PythonVerify(kTag, tampered));

    // And Sorvin reads back what the tool wrote.
    UpdateManifest manifest;
    std::wstring readError;
    ASSERT_TRUE(ReadManifest(manifestText, manifest, readError));
    EXPECT_EQ(manifest.notes, "改善\n\"quoted\"");
    EXPECT_TRUE(VerifyManifestSignatureWith(manifest, PublicKeyBlob(key), kTag));
}

TEST(UpdateReleaseTool, KeyFileRoundTripAndRefusals) {
    SigningKey key;
    ASSERT_TRUE(GenerateSigningKey(key));
    SigningKey read;
    std::string errorText;
    ASSERT_TRUE(ParseKeyFile(FormatKeyFile(key), read, errorText)) << errorText;
    // The private half and the public half are compared separately, because losing either one in
    // the file would make the key useless.
    EXPECT_EQ(read.d, key.d);
    EXPECT_EQ(PublicKeyHex(read), PublicKeyHex(key));
    // 64 bytes for the two coordinates of the public key, written as two hex digits each.
    EXPECT_EQ(PublicKeyHex(key).size(), 128u);
    for (const std::string& text :
         std::vector<std::string>{"", "d=00\nxy=00\n", "xy=" + PublicKeyHex(key) + "\n", "junk\n"}) {
        EXPECT_FALSE(ParseKeyFile(text, read, errorText)) << text;
    }
    // A signature made with a generated key verifies with its public half.
    std::string manifestText;
    ASSERT_TRUE(
        MakeSignedManifest(key, kTag, "1.0.1", "http://h/s.exe", kDigest, "", manifestText, errorText));
    UpdateManifest manifest;
    std::wstring readError;
    ASSERT_TRUE(ReadManifest(manifestText, manifest, readError));
    EXPECT_TRUE(VerifyManifestSignatureWith(manifest, PublicKeyBlob(key), kTag));
    // Empty notes leave the member out altogether instead of writing an empty string.
    EXPECT_EQ(manifestText.find("notes"), std::string::npos);

    // The tool refuses to sign what the updater would refuse to use: a version with a slash, a
    // scheme other than http or https, and a digest of 63 characters. The mistake then shows up at
    // release time and not on users' machines.
    EXPECT_FALSE(
        MakeSignedManifest(key, kTag, "1.0.1/x", "http://h/s.exe", kDigest, "", manifestText, errorText));
    EXPECT_FALSE(
        MakeSignedManifest(key, kTag, "1.0.1", "ftp://h/s.exe", kDigest, "", manifestText, errorText));
    EXPECT_FALSE(MakeSignedManifest(key, kTag, "1.0.1", "http://h/s.exe", kDigest.substr(1), "", manifestText,
                                    errorText));
}
} // namespace

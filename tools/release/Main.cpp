// sorvin-release: the publisher's tool. Makes the signing key, signs a release into version.json and
// checks a manifest and an installer the way the program will.
#include "InstallerVersion.h"
#include "ReleaseManifest.h"
#include "SigningKey.h"

#include "draw/Handles.h"
#include "settings/TextConvert.h"
#include "update/FileDigest.h"
#include "update/SignedMessage.h"
#include "update/Version.h"

#include <windows.h>
#include <sddl.h>

#include <cstdio>
#include <optional>
#include <string>

namespace {
// Exit codes for scripts: 1 means that a command ran and failed, 2 that the command line was not
// understood.
constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// Flushed at once so that lines keep their order with those on stderr when both go to the same
// console.
void Print(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// Returns kFailed so that a command can print its reason and leave in one statement.
int Error(const std::string& text) {
    const std::string line = "sorvin-release: " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    return kFailed;
}

int Usage() {
    std::fputs(
        "usage:\n"
        "  sorvin-release keygen <private-key-file>\n"
        "      makes a new signing key, writes it to the file (never over an existing one) and prints\n"
        "      the public key for the build setting SORVIN_UPDATE_PUBLIC_KEY\n"
        "  sorvin-release sign [--allow-http] <private-key-file> <version> <installer> <installer-url>\n"
        "                     [notes | @notes-file]\n"
        "      checks that the installer installs that version (its ProductVersion), computes its SHA-256,\n"
        "      signs version and digest and writes version.json into the current folder; an http:// URL\n"
        "      needs --allow-http\n"
        "  sorvin-release verify <version.json> <installer>\n"
        "      checks the manifest and the installer as the program of this build will\n",
        stderr);
    return kUsage;
}

// End of file is a successful read of zero bytes, so an empty file gives an empty string and only
// a failed open or read gives an empty optional. Others may read the file meanwhile, but not write
// to it.
std::optional<std::string> ReadFileBytes(const std::wstring& path) {
    const KernelHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return std::nullopt;
    }
    std::string bytes;
    char buffer[65536];
    DWORD read = 0;
    for (;;) {
        if (!ReadFile(file.get(), buffer, sizeof(buffer), &read, nullptr)) {
            return std::nullopt;
        }
        if (read == 0) {
            return bytes;
        }
        bytes.append(buffer, read);
    }
}

// A security descriptor whose DACL grants the current user alone full access (and inherits nothing).
struct OwnerOnly {
    // Stays nullptr when a step of the constructor fails, which Keygen tests before it creates the
    // file. The conversion call allocates it and the destructor frees it, so the object must live
    // until the file is created and cannot be copied.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    OwnerOnly() {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
            return;
        }
        const KernelHandle held(token);
        DWORD size = 0;
        // This call has no buffer and is expected to fail; it only reports the size needed. If not
        // even that works, size stays 0 and the test below ends the constructor.
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        std::string buffer(size, '\0');
        wchar_t* sid = nullptr;
        // The SID that User.Sid points to lies inside buffer, so the buffer has to stay alive
        // until the SID has been turned into text.
        if (size == 0 || !GetTokenInformation(token, TokenUser, buffer.data(), size, &size) ||
            !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid)) {
            return;
        }
        // Owned by the user and open to the user alone, to read, write and delete, never to run: Wine maps
        // this to the Unix mode 0600.
        const std::wstring text = L"O:" + std::wstring(sid) + L"D:P(A;;FRFWSD;;;" + std::wstring(sid) + L")";
        // The SDDL text holds its own copy of the SID by now.
        LocalFree(sid);
        ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1, &descriptor,
                                                             nullptr);
    }
    // LocalFree accepts nullptr, so a descriptor that was never made needs no test.
    ~OwnerOnly() { LocalFree(descriptor); }
    OwnerOnly(const OwnerOnly&) = delete;
    OwnerOnly& operator=(const OwnerOnly&) = delete;
};

// The disposition decides about an existing file: CREATE_NEW refuses it, CREATE_ALWAYS empties it.
// A failed open returns before any delete, so a key file that CREATE_NEW refused to replace stays
// untouched; only a file this call has opened itself is removed after a failed write.
bool WriteWholeFile(const std::wstring& path, const std::string& bytes, DWORD disposition,
                    SECURITY_ATTRIBUTES* security = nullptr) {
    KernelHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, security, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return false;
    }
    DWORD written = 0;
    const bool ok =
        WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == bytes.size();
    // Opened without sharing, the file can be neither deleted here nor moved by ReplaceFile until
    // this handle is closed.
    file.reset();
    if (!ok) {
        DeleteFileW(path.c_str());
    }
    return ok;
}

// Written whole to a temporary file and moved over the target, like every file of the program.
bool ReplaceFile(const std::wstring& path, const std::string& bytes) {
    // The temporary file lies beside the target, so the move stays on one volume; without
    // MOVEFILE_COPY_ALLOWED, MoveFileExW would fail across two.
    const std::wstring temporary = path + L".tmp";
    if (!WriteWholeFile(temporary, bytes, CREATE_ALWAYS)) {
        return false;
    }
    if (!MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        // The old target is still in place here, so only the temporary file has to go.
        DeleteFileW(temporary.c_str());
        return false;
    }
    return true;
}

// Prints the reason itself, so a caller only has to return kFailed on an empty result.
std::optional<SigningKey> LoadKey(const std::wstring& path) {
    const auto text = ReadFileBytes(path);
    if (!text) {
        Error("cannot read the key file " + WideToUtf8(path));
        return std::nullopt;
    }
    SigningKey key;
    std::string errorText;
    if (!ParseKeyFile(*text, key, errorText)) {
        Error(WideToUtf8(path) + ": " + errorText);
        return std::nullopt;
    }
    return key;
}

// The private key goes to the file, the public key alone to stdout and the advice to stderr, so
// stdout can be captured as the value of the build setting. Nothing is printed to stdout until the
// key file has been written.
int Keygen(const std::wstring& keyPath) {
    SigningKey key;
    if (!GenerateSigningKey(key)) {
        return Error("the key pair could not be generated");
    }
    // Readable by its owner alone from its first byte: a key file others could read is a key given away.
    const OwnerOnly ownerOnly;
    // With a null descriptor CreateFileW would quietly give the file the default access rights, so
    // this has to stop the command.
    if (ownerOnly.descriptor == nullptr) {
        return Error("cannot make a security descriptor for the key file");
    }
    SECURITY_ATTRIBUTES security{sizeof(security), ownerOnly.descriptor, FALSE};
    std::string text = FormatKeyFile(key);
    // CREATE_NEW tests for an existing file and creates the new one in a single step, so no other
    // process can slip a file in between.
    const bool written = WriteWholeFile(keyPath, text, CREATE_NEW, &security);
    // The key text and d are wiped before the result is looked at, so the failure path wipes them
    // too. SecureZeroMemory is not optimised away, as a plain memset on memory that is no longer
    // read may be.
    SecureZeroMemory(text.data(), text.size());
    SecureZeroMemory(key.d.data(), key.d.size());
    if (!written) {
        return Error("cannot create " + WideToUtf8(keyPath) + " (an existing key file is never replaced)");
    }
    Print(PublicKeyHex(key) + "\n");
    std::fputs("Keep the key file secret and off the build machines. Configure release builds with\n"
               "  -DSORVIN_UPDATE_PUBLIC_KEY=<the line above>\n",
               stderr);
    return kOk;
}

// Runs the refusals that need no signature first and writes version.json last, after CheckRelease
// has passed. A failure at any step therefore leaves an earlier version.json as it was.
int Sign(const std::wstring& keyPath, const std::wstring& version, const std::wstring& installer,
         const std::wstring& url, const std::wstring& notesArgument, bool allowHttp) {
    if (!allowHttp && url.size() >= 7 && _wcsnicmp(url.c_str(), L"http://", 7) == 0) {
        return Error(
            "the installer URL is http://: anyone on the way could hold back or replay releases; use "
            "https:// or pass --allow-http");
    }
    // Offered as this version, another version's installer would be offered again after every install.
    const auto carried = InstallerProductVersion(installer);
    if (!carried) {
        return Error("the installer " + WideToUtf8(installer) +
                     " carries no version resource (ProductVersion)");
    }
    // Compared as text, not as numbers: an installer that says 1.2.0 does not match the argument
    // 1.2.
    if (*carried != WideToUtf8(version)) {
        return Error("the installer installs version " + *carried + ", not " + WideToUtf8(version));
    }
    const auto key = LoadKey(keyPath);
    if (!key) {
        return kFailed;
    }
    // Compares the public half of the loaded key with the one compiled into this tool, so a key
    // file for differently configured builds is turned away before anything is signed.
    if (PublicKeyBlob(*key) != BuiltInPublicKeyBlob()) {
        return Error(
            "this key is not the one this build trusts (SORVIN_UPDATE_PUBLIC_KEY); programs of this build "
            "would refuse the manifest");
    }
    // Without a leading @ the argument is the notes text itself. With one, as in @notes.txt, the
    // rest names a file whose content replaces it. Empty notes leave the field out of the
    // manifest.
    std::string notes = WideToUtf8(notesArgument);
    if (!notesArgument.empty() && notesArgument[0] == L'@') {
        const auto text = ReadFileBytes(notesArgument.substr(1));
        if (!text) {
            return Error("cannot read the notes file " + WideToUtf8(notesArgument.substr(1)));
        }
        notes = *text;
        // Drops a UTF-8 byte order mark and the line ends at the end of the file, which editors
        // add: "Fixed a crash\r\n" becomes "Fixed a crash". Line breaks inside the notes stay.
        if (notes.size() >= 3 && notes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
            notes.erase(0, 3);
        }
        while (!notes.empty() && (notes.back() == '\n' || notes.back() == '\r')) {
            notes.pop_back();
        }
    }
    // CheckRelease hashes the installer again below, so a file that changes after this point shows
    // up as a digest mismatch.
    Sha256Digest digest{};
    if (!HashFile(installer, digest)) {
        return Error("cannot read the installer " + WideToUtf8(installer));
    }
    const std::string sha256 = DigestToHex(digest);
    std::string manifestText;
    std::string errorText;
    if (!MakeSignedManifest(*key, BuiltInSigningTag(), WideToUtf8(version), WideToUtf8(url), sha256, notes,
                            manifestText, errorText)) {
        return Error(errorText);
    }
    // The program's own check on what was just written, before anything is published.
    std::string report;
    if (!CheckRelease(manifestText, installer, BuiltInPublicKeyBlob(), BuiltInSigningTag(), report)) {
        // The report is shown only on failure, where it tells which of the checks refused the
        // manifest.
        Print(report);
        return Error("the signed manifest does not pass the program's checks");
    }
    // The relative name puts the file into the current folder, wherever the installer lies.
    if (!ReplaceFile(L"version.json", manifestText)) {
        return Error("cannot write version.json in the current folder");
    }
    Print("version.json: version " + WideToUtf8(version) + ", sha256 " + sha256 + "\n");
    return kOk;
}

// Key and tag are those compiled in, so the verdict holds for programs built with the same
// settings. The report is printed for both outcomes, and the exit code carries the verdict.
int Verify(const std::wstring& manifestPath, const std::wstring& installer) {
    const auto text = ReadFileBytes(manifestPath);
    if (!text) {
        return Error("cannot read " + WideToUtf8(manifestPath));
    }
    std::string report;
    const bool ok = CheckRelease(*text, installer, BuiltInPublicKeyBlob(), BuiltInSigningTag(), report);
    Print(report);
    Print(ok ? "release OK\n" : "release REFUSED\n");
    return ok ? kOk : kFailed;
}
} // namespace

// A known command with the wrong number of arguments falls through to the usage text and exit code
// 2, just like an unknown one.
int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        return Usage();
    }
    const std::wstring command = argv[1];
    if (command == L"keygen" && argc == 3) {
        return Keygen(argv[2]);
    }
    if (command == L"sign") {
        // The flag counts only directly after the command. "sign --allow-http key 1.2.0 setup.exe
        // url" has argc 7, so first is 3 and count is 4; without the flag argc is 6, first is 2
        // and count is 4 again. A fifth argument is the notes.
        const bool allowHttp = argc >= 3 && std::wstring(argv[2]) == L"--allow-http";
        const int first = allowHttp ? 3 : 2;
        const int count = argc - first;
        if (count == 4 || count == 5) {
            return Sign(argv[first], argv[first + 1], argv[first + 2], argv[first + 3],
                        count == 5 ? argv[first + 4] : L"", allowHttp);
        }
    }
    if (command == L"verify" && argc == 4) {
        return Verify(argv[2], argv[3]);
    }
    return Usage();
}

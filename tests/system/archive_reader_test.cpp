// The reader of one archive: keys, the three ways of opening, name lookups, directory walks,
// finds and wildcards.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "system/files/archive.h"
#include "system/files/lz_decode.h"
#include "tests/system/archive_fixture.h"

namespace archive_reader_test {
namespace {

using qvtest::File;
using qvtest::Folder;

// Builds the tree the reader tests share. It holds root names that differ only in case from
// "b\ReadMe.txt", a two-dot name for the wildcard tests, a Shift-JIS name, an x.png both at the
// root and inside "a", and a 5000-byte compressible member two folders down.
ArchiveWriterEntry SampleTree() {
    return Folder("",
                  {
                      File("README.TXT", qvtest::Bytes("read me")),
                      File("x.png", qvtest::Bytes("png bytes")),
                      File("A.B.PNG", qvtest::Bytes("ab")),
                      File("表.dat", qvtest::Bytes("sjis")),
                      Folder("a", {File("x.png", qvtest::Bytes("inner x")),
                                   Folder("b", {File("deep.bin", qvtest::Compressible(5000, 1))})}),
                      Folder("b", {File("ReadMe.txt", qvtest::Bytes("other readme"))}),
                  });
}

// Writes the tree into an in-memory archive image with the given format version and key string.
// The defaults match the "pelvo" key the tests open with; fallback sets the writer's fallbackKey
// option, which one test uses together with a null key string.
std::vector<unsigned char> Pack(const ArchiveWriterEntry& root, int version = 3,
                                const char* key = "pelvo", bool fallback = false) {
    ArchiveWriterOptions options;
    options.version = version;
    options.keyString = key;
    options.fallbackKey = fallback;
    return WriteArchive(root, options);
}

std::string MemberText(ArchiveState* state, const char* path) {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    if (FindArchiveFileImage(state, path, &offset, &size) != 0) return "<none>";
    ArchiveFileHeader header;
    FindArchiveFileHeader(path, state, &header);
    const unsigned char* bytes = GetArchiveImage(state) + offset;
    // Version 1 archives store every member unpacked, so packedSize is not consulted for them.
    if (header.packedSize != kArchiveStored && state->header.version >= 2) {
        std::string out(size, '\0');
        DecodeArchiveLz(bytes, header.packedSize, out.data(), size);
        return out;
    }
    return std::string(reinterpret_cast<const char*>(bytes), size);
}

// A key string is repeated to fill 12 bytes and cut at 12, so "abcde" and "abcdeabcdeab" build the
// same key, and so do a 20-character string and its first 12 characters. A null string and an
// empty one build the same key, and that key differs from the one built from "x".
TEST(ArchiveKey, ShortStringsRepeatLongOnesAreCutAndNoneIsFixed) {
    unsigned char a[12], b[12], c[12], d[12];
    BuildArchiveKey("abcde", a);
    BuildArchiveKey("abcdeabcdeab", b);
    EXPECT_EQ(0, std::memcmp(a, b, 12));
    BuildArchiveKey("0123456789ABCDEFGHIJ", c);
    BuildArchiveKey("0123456789AB", d);
    EXPECT_EQ(0, std::memcmp(c, d, 12));
    BuildArchiveKey(nullptr, a);
    BuildArchiveKey("", b);
    EXPECT_EQ(0, std::memcmp(a, b, 12));
    BuildArchiveKey("x", c);
    EXPECT_NE(0, std::memcmp(a, c, 12));
}

// Checks ApplyArchiveKey against the plain rule data[i] ^ key[(position + i) % 12]. For example,
// position 13 starts at key byte 1 and position 1000003 starts at key byte 7. A second application
// must restore the data, since XOR undoes itself. The positions near 12 cover the wrap, and length
// 0 covers the empty case.
TEST(ArchiveKey, KeyingAtAnyPositionMatchesBytewiseXorAndUndoesItself) {
    unsigned char key[12];
    BuildArchiveKey("pelvo", key);
    const std::vector<unsigned char> original = qvtest::Noise(100, 1);
    for (std::uint64_t position : {0ull, 1ull, 5ull, 11ull, 12ull, 13ull, 1000003ull}) {
        for (std::size_t length : {0u, 1u, 7u, 12u, 25u, 100u}) {
            std::vector<unsigned char> data(original.begin(), original.begin() + length);
            ApplyArchiveKey(length, data.data(), position, key);
            for (std::size_t i = 0; i < length; ++i) {
                ASSERT_EQ(data[i], original[i] ^ key[(position + i) % 12]) << position;
            }
            ApplyArchiveKey(length, data.data(), position, key);
            EXPECT_TRUE(std::equal(data.begin(), data.end(), original.begin()));
        }
    }
}

// Whatever the open does to the caller's bytes, the buffer must compare equal to its copy after
// ReleaseArchive. The lowercase lookup finds the stored "README.TXT".
TEST(ArchiveReader, CallerImageOpensAndComesBackUnchanged) {
    std::vector<unsigned char> image = Pack(SampleTree());
    const std::vector<unsigned char> original = image;
    ArchiveState state;
    InitArchive(&state);
    ASSERT_EQ(OpenArchiveFromMemory(&state, image.data(), image.size(), "pelvo"), 0);
    EXPECT_EQ(MemberText(&state, "readme.txt"), "read me");
    EXPECT_EQ(MemberText(&state, "a\\b\\deep.bin").size(), 5000u);
    EXPECT_EQ(ReleaseArchive(&state), 0);
    EXPECT_EQ(image, original);

    // A wrong key: no magic under either key, the image stays as it was.
    EXPECT_EQ(OpenArchiveFromMemory(&state, image.data(), image.size(), "wrong"), -1);
    EXPECT_EQ(image, original);
}

// An image written with the fallback key and no key string still opens when "pelvo" is passed,
// because the opener also tries the fallback key.
TEST(ArchiveReader, FallbackKeyOpensWhatTheKeyStringDoesNot) {
    std::vector<unsigned char> image = Pack(SampleTree(), 3, nullptr, true);
    ArchiveState state;
    InitArchive(&state);
    ASSERT_EQ(OpenArchiveFromMemory(&state, image.data(), image.size(), "pelvo"), 0);
    EXPECT_EQ(MemberText(&state, "b\\readme.txt"), "other readme");
    CloseArchive(&state);
}

// In version 1, deep.bin is stored unpacked, so MemberText's copy branch must return the original
// 5000 bytes.
TEST(ArchiveReader, VersionOneUsesFortyByteHeadersAndStoresEverything) {
    std::vector<unsigned char> image = Pack(SampleTree(), 1);
    ArchiveState state;
    InitArchive(&state);
    ASSERT_EQ(OpenArchiveFromMemory(&state, image.data(), image.size(), "pelvo"), 0);
    EXPECT_EQ(state.header.version, 1);
    EXPECT_EQ(
        MemberText(&state, "a\\b\\deep.bin"),
        std::string(reinterpret_cast<const char*>(qvtest::Compressible(5000, 1).data()), 5000));
    ReleaseArchive(&state);
}

TEST(ArchiveReader, LookupsIgnoreAsciiCaseOnlyAndWalkPaths) {
    std::vector<unsigned char> image = Pack(SampleTree());
    ArchiveState state;
    InitArchive(&state);
    ASSERT_EQ(OpenArchiveFromMemory(&state, image.data(), image.size(), "pelvo"), 0);
    ArchiveFileHeader header;
    struct Case {
        const char* path;
        bool found;
        std::uint32_t size;
    } cases[] = {
        {"readme.txt", true, 7},     {"README.TXT", true, 7},
        {"b\\readme.txt", true, 12}, {"B/README.TXT", true, 12},
        {"表.dat", true, 4},         {"a\\b", false, 0},
        {"a\\x.png\\c", true, 7},    {"a\\..\\b\\readme.txt", false, 0},
        {"\\a\\x.png", true, 7},     {"nothing", false, 0},
        {"a\\nothing\\x", false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindArchiveFileHeader(c.path, &state, &header), c.found) << c.path;
        if (c.found) {
            EXPECT_EQ(header.size, c.size) << c.path;
        }
        EXPECT_EQ(state.currentDirectory, 0u) << "current directory restored after " << c.path;
    }
    // A 2000-byte name is longer than a lookup name can hold, so it matches nothing.
    std::string longName(2000, 'q');
    EXPECT_FALSE(FindArchiveFileHeader(longName.c_str(), &state, &header));

    // With 1 as the third argument, a failed change keeps the current directory. Here ".." fails
    // at the root, "\" returns to the root, and ".." inside a path fails as it does in lookups.
    // With 0 (the "a\nothing" call) the walk stays in "a", the last folder it reached.
    EXPECT_EQ(ChangeArchiveDirectory(&state, "..", 1, nullptr), -1);  // at the root
    EXPECT_EQ(ChangeArchiveDirectory(&state, "a\\b", 1, nullptr), 0);
    const std::uint32_t deep = state.currentDirectory;
    EXPECT_EQ(ChangeArchiveDirectory(&state, "..", 1, nullptr), 0);
    EXPECT_NE(state.currentDirectory, deep);
    EXPECT_EQ(ChangeArchiveDirectory(&state, "\\", 1, nullptr), 0);
    EXPECT_EQ(state.currentDirectory, 0u);
    EXPECT_EQ(ChangeArchiveDirectory(&state, "a\\..\\b", 1, nullptr), -1);
    EXPECT_EQ(state.currentDirectory, 0u);
    EXPECT_EQ(ChangeArchiveDirectory(&state, "a\\nothing", 0, nullptr), -1);
    EXPECT_NE(state.currentDirectory, 0u);  // no restore asked: stays in a
    ReleaseArchive(&state);
}

// Collects every name one find yields, or an empty list when StartArchiveFind returns null.
// StartArchiveFind fills the first record. Each later record is filled by NextArchiveFindEntry,
// and only when that returns 0 does the comma expression call AdvanceArchiveFind, before the loop
// body pushes the name.
std::vector<std::string> FindAll(ArchiveState* state, const char* path) {
    std::vector<std::string> names;
    FindRecord record;
    ArchiveFind* find = StartArchiveFind(state, path, &record);
    if (!find) return names;
    do {
        names.push_back(record.name);
    } while (NextArchiveFindEntry(find, &record) == 0 && (AdvanceArchiveFind(find), true));
    FreeArchiveFind(find);
    return names;
}

// A find lists "." first and ".." only below the root, then the entries ordered without regard to
// ASCII case, with the Shift-JIS name last. "*.PNG" matches x.png regardless of case but not the
// two-dot name, and a pattern in a missing directory yields nothing.
TEST(ArchiveReader, FindListsDotsThenEntriesAndMatchesWildcards) {
    std::vector<unsigned char> image = Pack(SampleTree());
    ArchiveState state;
    InitArchive(&state);
    ASSERT_EQ(OpenArchiveFromMemory(&state, image.data(), image.size(), "pelvo"), 0);
    EXPECT_EQ(FindAll(&state, "a\\*"), (std::vector<std::string>{".", "..", "b", "x.png"}));
    EXPECT_EQ(FindAll(&state, "*"), (std::vector<std::string>{".", "a", "A.B.PNG", "b",
                                                              "README.TXT", "x.png", "表.dat"}));
    EXPECT_EQ(FindAll(&state, "*.PNG"), (std::vector<std::string>{"x.png"}));
    EXPECT_EQ(FindAll(&state, "a\\b\\*.bin"), (std::vector<std::string>{"deep.bin"}));
    EXPECT_TRUE(FindAll(&state, "zz\\*").empty());

    // A find on a file reports its 5000-byte size split into low and high words, directory 0, and
    // 2019 in lastWrite[0]. The "." entry of a directory reports directory 1 and 0 in
    // lastWrite[0].
    FindRecord record;
    ArchiveFind* find = StartArchiveFind(&state, "a\\b\\deep.bin", &record);
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(record.sizeLow, 5000u);
    EXPECT_EQ(record.sizeHigh, 0u);
    EXPECT_EQ(record.directory, 0u);
    EXPECT_EQ(record.lastWrite[0], 2019);
    FreeArchiveFind(find);
    find = StartArchiveFind(&state, "a\\*", &record);
    EXPECT_STREQ(record.name, ".");
    EXPECT_EQ(record.directory, 1u);
    EXPECT_EQ(record.lastWrite[0], 0);
    FreeArchiveFind(find);
    ReleaseArchive(&state);
}

// The 'h' name comes back cut to 259 bytes. The 'n' name is cut at 258, before the two-byte
// character that would cross the record's limit. The full long name still works for header
// lookups, and it reports the member's 4-byte size.
TEST(ArchiveReader, LongNamesAreCutInFindRecordsAtACharacterBoundary) {
    // 表 (0x95 0x5C) straddles the record's last byte: the cut falls before it.
    const std::string longName = std::string(258, 'n') + "表" + std::string(300, 'x');
    const std::string hugeName(1500, 'h');
    std::vector<unsigned char> image = Pack(
        Folder("", {File(longName, qvtest::Bytes("long")), File(hugeName, qvtest::Bytes("huge"))}));
    ArchiveState state;
    InitArchive(&state);
    ASSERT_EQ(OpenArchiveFromMemory(&state, image.data(), image.size(), "pelvo"), 0);
    EXPECT_EQ(FindAll(&state, "*"),
              (std::vector<std::string>{".", std::string(259, 'h'), std::string(258, 'n')}));
    ArchiveFileHeader header;
    EXPECT_TRUE(FindArchiveFileHeader(longName.c_str(), &state, &header));
    EXPECT_EQ(header.size, 4u);
    // Lookup names hold at most 1023 bytes: a longer one matches nothing.
    EXPECT_FALSE(FindArchiveFileHeader(hugeName.c_str(), &state, &header));
    ReleaseArchive(&state);
}

// MatchWildcard returns 0 on a match and -1 otherwise. ? takes exactly one character, and for "表X"
// that is the whole two-byte character. Repeated * acts like one. A name with an extra dot fails
// "*.PNG", and without wildcards the lengths must agree.
TEST(ArchiveReader, MatchWildcardRules) {
    struct Case {
        const char* name;
        const char* pattern;
        int result;
    } cases[] = {
        {"A.PNG", "*.PNG", 0}, {"A.B.PNG", "*.PNG", -1}, {"ABC", "A?C", 0},
        {"ABC", "A??C", -1},   {"ABC", "*", 0},          {"ABC", "**C", 0},
        {"ABC", "ABC", 0},     {"ABC", "AB", -1},        {"AB", "ABC", -1},
        {"表X", "表?", 0},     {"表X", "\x95\x5D?", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchWildcard(c.name, c.pattern), c.result) << c.name << " " << c.pattern;
    }
}

// The split happens at the last \, / or :. The backslash trail byte of 表 is not taken as a
// separator. A name with no separator gives an empty directory, and a 300-byte path returns -1.
TEST(ArchiveReader, SplitPathNameAtTheLastSeparator) {
    char name[260], directory[260];
    SplitPathName("a\\b/c:d\\e.png", name, directory);
    EXPECT_STREQ(name, "e.png");
    EXPECT_STREQ(directory, "a\\b/c:d");
    SplitPathName("表\\x", name, directory);  // 表's trail byte is a backslash
    EXPECT_STREQ(name, "x");
    EXPECT_STREQ(directory, "表");
    SplitPathName("plain", name, directory);
    EXPECT_STREQ(name, "plain");
    EXPECT_STREQ(directory, "");
    EXPECT_EQ(SplitPathName(std::string(300, 'x').c_str(), name, directory), -1);
}

// OpenArchiveWhole loads the file as an image in both modes, async 0 and 1, and ReleaseArchive
// nulls state.image. OpenArchiveStreamed finds the file under the name "PACK.LHD" and holds no
// image, yet still answers header lookups. A second streamed open on a state still in use fails,
// and opening a missing file fails.
TEST(ArchiveReader, WholeAndStreamedOpensOfAFile) {
    qvtest::ScratchDir scratch;
    qvtest::WriteBytes("pack.lhd", Pack(SampleTree()));
    for (int async : {0, 1}) {
        ArchiveState state;
        InitArchive(&state);
        ASSERT_EQ(OpenArchiveWhole(&state, "pack.lhd", "pelvo", async), 0);
        EXPECT_EQ(MemberText(&state, "A\\X.PNG"), "inner x");
        EXPECT_EQ(MemberText(&state, "a\\b\\deep.bin").size(), 5000u);
        ReleaseArchive(&state);
        EXPECT_EQ(state.image, nullptr);
    }
    ArchiveState state;
    InitArchive(&state);
    ASSERT_EQ(OpenArchiveStreamed(&state, "PACK.LHD", "pelvo"), 0);
    EXPECT_EQ(GetArchiveImage(&state), nullptr);
    ArchiveFileHeader header;
    EXPECT_TRUE(FindArchiveFileHeader("b\\readme.txt", &state, &header));
    EXPECT_EQ(OpenArchiveStreamed(&state, "pack.lhd", "pelvo"), -1);  // not free
    ReleaseArchive(&state);
    EXPECT_EQ(OpenArchiveStreamed(&state, "missing.lhd", "pelvo"), -1);
}

}  // namespace
}  // namespace archive_reader_test

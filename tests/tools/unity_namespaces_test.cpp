// A test program's files compile eight to a unit, in file order, so a new file moves others
// into new company; inside one unit neither an anonymous namespace nor `static` keeps two files'
// helpers apart. Every declaration at namespace scope of tests/**/NAME.cpp therefore stands in a
// namespace NAME (at file level, inside an anonymous namespace, or inside a shared one, as
// gametest::NAME). This reads every test file and names the file and line of each declaration
// outside it; planted texts show what it catches and what it lets pass.
//
// Let pass: a fixture file (NAME.cpp beside the NAME.h it defines), which the test programs
// compile on their own (test_programs.cmake); `extern "C"` declarations and blocks, whose
// names are one per program whatever namespace they stand in; and `int main(`.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace unity_namespaces_test {
namespace {

// A word (name or number), a literal (its text dropped) or one punctuation mark, with the line
// it starts on. Comments and preprocessor lines give no tokens.
struct Token {
    enum Kind { kWord, kLiteral, kMark } kind;
    std::string_view text;
    int line;
};

bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Hands each token of `s` to `take` in order (no list of them: the test program is built
// unoptimised, where making one cost most of the time).
template <class Take>
void ForEachToken(std::string_view s, Take&& take) {
    const std::size_t n = s.size();
    std::size_t i = 0;
    int line = 1;
    bool lineStart = true;
    const auto skipTo = [&](std::size_t end) {
        end = std::min(end, n);
        line += static_cast<int>(std::count(s.begin() + i, s.begin() + end, '\n'));
        i = end;
    };
    while (i < n) {
        const char c = s[i];
        if (c == '\n') {
            ++line;
            lineStart = true;
            ++i;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (s.substr(i, 2) == "//") {
            skipTo(s.find('\n', i));
        } else if (s.substr(i, 2) == "/*") {
            skipTo(std::min(s.find("*/", i + 2), n) + 2);
        } else if (c == '#' && lineStart) {
            // To the end of the line and its continuations; a block comment may run further.
            std::size_t end = i;
            while (end < n && s[end] != '\n') {
                if (s[end] == '\\' && end + 1 < n && s[end + 1] == '\n') {
                    end += 2;
                } else if (s.substr(end, 2) == "/*") {
                    end = std::min(s.find("*/", end + 2), n - 2) + 2;
                } else if (s.substr(end, 2) == "//") {
                    end = std::min(s.find('\n', end), n);
                } else {
                    ++end;
                }
            }
            skipTo(end);
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            lineStart = false;
            std::size_t end = i;
            while (end < n && IsWordChar(s[end])) ++end;
            const std::string_view word = s.substr(i, end - i);
            const char next = end < n ? s[end] : '\0';
            if (next == '"' &&
                (word == "R" || word == "u8R" || word == "uR" || word == "UR" || word == "LR")) {
                const std::size_t open = std::min(s.find('(', end), n);
                const std::string close =
                    ")" + std::string(s.substr(end + 1, open - end - 1)) + "\"";
                take(Token{Token::kLiteral, "\"\"", line});
                const std::size_t stop = s.find(close, open);
                skipTo(stop == std::string_view::npos ? n : stop + close.size());
            } else if ((next == '"' || next == '\'') &&
                       (word == "u8" || word == "u" || word == "U" || word == "L")) {
                i = end;  // a prefix: the literal follows
            } else {
                take(Token{Token::kWord, word, line});
                i = end;
            }
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            // A number with its digit separators (1'000) and exponent signs (1e-3).
            lineStart = false;
            std::size_t end = i + 1;
            while (end < n && (IsWordChar(s[end]) || s[end] == '.' || s[end] == '\'' ||
                               ((s[end] == '+' || s[end] == '-') &&
                                std::strchr("eEpP", s[end - 1]) != nullptr))) {
                ++end;
            }
            take(Token{Token::kWord, s.substr(i, end - i), line});
            i = end;
        } else if (c == '"' || c == '\'') {
            lineStart = false;
            std::size_t end = i + 1;
            while (end < n && s[end] != c && s[end] != '\n') end += s[end] == '\\' ? 2 : 1;
            take(Token{Token::kLiteral, c == '"' ? "\"\"" : "''", line});
            i = std::min(end + 1, n);
        } else {
            lineStart = false;
            const std::size_t length = s.substr(i, 2) == "::" ? 2 : 1;
            take(Token{Token::kMark, s.substr(i, length), line});
            i += length;
        }
    }
}

// The names a `namespace ... {` head opens ("" for an anonymous namespace); none when the
// statement before the brace is something else.
std::optional<std::vector<std::string_view>> NamespaceNames(const std::vector<Token>& head) {
    std::size_t at = 0;
    if (at < head.size() && head[at].text == "inline") ++at;
    if (at == head.size() || head[at].text != "namespace") return std::nullopt;
    if (++at == head.size()) return std::vector<std::string_view>{""};
    std::vector<std::string_view> names;
    while (true) {
        if (at < head.size() && head[at].text == "inline") ++at;
        if (at == head.size() || head[at].kind != Token::kWord) return std::nullopt;
        names.push_back(head[at++].text);
        if (at == head.size()) return names;
        if (head[at++].text != "::") return std::nullopt;
    }
}

bool IsExternC(const std::vector<Token>& statement) {
    return statement.size() >= 2 && statement[0].text == "extern" &&
           statement[1].kind == Token::kLiteral;
}

// How many of a statement's first tokens tell what it is (a namespace head, `extern "C"`,
// `int main(`) and show it in a fault.
constexpr std::size_t kStatementHead = 16;

struct Fault {
    int line;
    std::string words;  // the declaration's first words
};

// Each declaration at namespace scope that no namespace named `stem` encloses, by the line it
// starts on (one fault per line).
std::vector<Fault> FileScopeFaults(std::string_view text, std::string_view stem) {
    struct Scope {
        bool linkage;  // an extern "C" block, else a namespace
        std::vector<std::string_view> names;
    };
    std::vector<Scope> scopes;
    std::vector<Token> statement;
    std::vector<Fault> faults;
    const auto assess = [&] {
        if (statement.empty()) return;
        for (const Scope& scope : scopes) {
            if (scope.linkage ||
                std::find(scope.names.begin(), scope.names.end(), stem) != scope.names.end()) {
                return;
            }
        }
        if (IsExternC(statement)) return;
        if (statement.size() >= 3 && statement[0].text == "int" && statement[1].text == "main" &&
            statement[2].text == "(") {
            return;
        }
        const int line = statement.front().line;
        if (!faults.empty() && faults.back().line == line) return;
        std::string words;
        for (std::size_t k = 0; k < statement.size() && k < 6; ++k) {
            const std::string_view word = statement[k].text;
            if (k > 0 && word != "::" && word != "(" && word != "," &&
                statement[k - 1].text != "::" && statement[k - 1].text != "(") {
                words += ' ';
            }
            words += word;
        }
        faults.push_back({line, words});
    };
    int bodyDepth = 0;  // braces of a declaration: bodies and initialisers
    ForEachToken(text, [&](const Token& token) {
        const bool mark = token.kind == Token::kMark;
        if (bodyDepth > 0) {
            if (mark && token.text == "{") ++bodyDepth;
            if (mark && token.text == "}") --bodyDepth;
        } else if (mark && token.text == "{") {
            if (auto names = NamespaceNames(statement)) {
                scopes.push_back({false, std::move(*names)});
            } else if (IsExternC(statement) && statement.size() == 2) {
                scopes.push_back({true, {}});
            } else {
                assess();
                bodyDepth = 1;
            }
            statement.clear();
        } else if (mark && token.text == "}") {
            assess();
            statement.clear();
            if (!scopes.empty()) scopes.pop_back();
        } else if (mark && token.text == ";") {
            assess();
            statement.clear();
        } else if (statement.size() < kStatementHead) {
            statement.push_back(token);
        }
    });
    assess();
    return faults;
}

struct SourceFile {
    std::string path;  // below tests/, with '/'
    std::string text;
    bool headerBeside;  // a fixture file: the NAME.h beside it declares what it defines
};

// One line per fault: a declaration outside its file's namespace, a file name that cannot
// name a namespace, two files of one folder tree (a test program, or two of the game's) with
// one name and so one namespace.
std::vector<std::string> TreeFaults(const std::vector<SourceFile>& files) {
    std::vector<std::string> out;
    std::map<std::string, std::string> byProgramAndStem;
    for (const SourceFile& file : files) {
        if (file.headerBeside) continue;
        const std::size_t slash = file.path.rfind('/');
        const std::string name = file.path.substr(slash == std::string::npos ? 0 : slash + 1);
        const std::string stem = name.substr(0, name.rfind('.'));
        if (stem.empty() || std::isdigit(static_cast<unsigned char>(stem[0])) ||
            !std::all_of(stem.begin(), stem.end(), IsWordChar)) {
            out.push_back(file.path + ": the name cannot name the file's namespace");
            continue;
        }
        const std::string program = file.path.substr(0, file.path.find('/'));
        const auto [at, fresh] = byProgramAndStem.emplace(program + "/" + stem, file.path);
        if (!fresh) {
            out.push_back(file.path + ": named as " + at->second +
                          " is, in one test program their namespaces would be one");
        }
        for (const Fault& fault : FileScopeFaults(file.text, stem)) {
            out.push_back(file.path + ":" + std::to_string(fault.line) + ": `" + fault.words +
                          "` stands outside namespace " + stem);
        }
    }
    return out;
}

std::vector<SourceFile> ReadTestTree(const std::filesystem::path& root) {
    std::vector<SourceFile> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".cpp") continue;
        std::filesystem::path header = entry.path();
        header.replace_extension(".h");
        files.push_back({entry.path().lexically_relative(root).generic_string(),
                         qvtest::ReadFileBytes(entry.path().string()),
                         std::filesystem::exists(header)});
    }
    std::sort(files.begin(), files.end(),
              [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
    return files;
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

TEST(UnityNamespaces, EveryTestFileKeepsItsDeclarationsInANamespaceOfItsName) {
    const std::vector<SourceFile> files =
        ReadTestTree(std::filesystem::path(QV_SOURCE_DIR) / "tests");
    // This file among them, and the tree as large as it is (not some other folder).
    ASSERT_TRUE(std::any_of(files.begin(), files.end(), [](const SourceFile& f) {
        return f.path == "tools/unity_namespaces_test.cpp";
    }));
    ASSERT_GT(files.size(), 100u);
    const std::vector<std::string> faults = TreeFaults(files);
    EXPECT_TRUE(faults.empty()) << Lines(faults);
}

struct PlantedCase {
    const char* name;
    const char* text;
    std::vector<int> faultLines;
};

const PlantedCase kPlantedCases[] = {
    {"everything inside, and what lexing must not be fooled by",
     R"planted(// a { or } or ; here
#include <gtest/gtest.h>
#define OPEN {
#define TWO_LINES int Stray; \
    int Other;

namespace planted_test {
namespace {
/* } ; namespace other { */
constexpr const char* kText = "}; namespace other {";
constexpr char kBrace = '}';
constexpr long kMillion = 1'000'000;
const char* kRaw = R"x(}; int Stray;)x";
const char* kWide = u8"}";
struct Point {
    int x, y;
} kOrigin{0, 0};
}  // namespace

TEST(Planted, Passes) {
    EXPECT_EQ(kMillion, 1000000);
}
}  // namespace planted_test

extern "C" int Interposed(int value) { return value; }
extern "C" {
const char* __asan_default_options() { return ""; }
}
int main(int argc, char** argv) { return 0; }
)planted",
     {}},
    {"inside an anonymous namespace, inside a shared one, nested in one line",
     "namespace {\nnamespace planted_test {\nint A();\n}\n}\n"
     "namespace gametest::planted_test {\nint B();\n}\n"
     "namespace gametest {\nnamespace planted_test {\nnamespace {\nint C();\n}\n}\n}\n",
     {}},
    {"the clash that happened: a helper in the file-level anonymous namespace",
     "#include <vector>\n"
     "\n"
     "namespace {\n"
     "int Helper() { return 1; }\n"
     "}  // namespace\n"
     "\n"
     "namespace planted_test {\n"
     "TEST(Planted, UsesHelper) { EXPECT_EQ(Helper(), 1); }\n"
     "}  // namespace planted_test\n",
     {4}},
    {"a static function, a using-directive, an alias, a constant",
     "static int Twice(int v) { return 2 * v; }\n"
     "using namespace std;\n"
     "namespace fs = std::filesystem;\n"
     "constexpr int kSize = 4;\n",
     {1, 2, 3, 4}},
    {"a fixture class over several lines counts once, a test after the namespace",
     "class Fixture : public testing::Test {\n"
     "protected:\n"
     "    int value = 0;\n"
     "};\n"
     "namespace planted_test {\n"
     "}  // namespace planted_test\n"
     "TEST_F(Fixture, Outside) {\n"
     "}\n",
     {1, 7}},
    {"the anonymous namespace of a shared namespace, another file's namespace",
     "namespace gametest {\nnamespace {\nint Helper();\n}\n}\n"
     "namespace other_test {\nint Helper();\n}\n",
     {3, 7}},
    {"a brace in a literal or a comment opens and closes nothing",
     "namespace planted_test {\n"
     "const char* kBrace = \"}\";\n"
     "}  // namespace planted_test {\n"
     "int Stray;\n"
     "// namespace planted_test {\n"
     "int Other;\n",
     {4, 6}},
};

TEST(UnityNamespaces, PlantedDeclarationsOutsideTheFilesNamespaceAreNamedByLine) {
    for (const PlantedCase& c : kPlantedCases) {
        std::vector<int> lines;
        for (const Fault& fault : FileScopeFaults(c.text, "planted_test"))
            lines.push_back(fault.line);
        EXPECT_EQ(lines, c.faultLines) << c.name;
    }
}

TEST(UnityNamespaces, TheTreeNamesFileAndLineAndTellsNamesApart) {
    const std::vector<SourceFile> files = {
        {"graphics/planted_test.cpp", "#include <string>\n\nint Stray;\n", false},
        // A fixture file compiles on its own.
        {"sound/sound_fixtures.cpp", "namespace {\nint Helper();\n}\n", true},
        // One name in two programs is two namespaces that never meet; in one program, one.
        {"game/camera_test.cpp", "namespace camera_test {\n}\n", false},
        {"graphics/camera_test.cpp", "namespace camera_test {\n}\n", false},
        {"game/headless/camera_test.cpp", "namespace camera_test {\n}\n", false},
        {"system/2d-test.cpp", "", false},
    };
    EXPECT_EQ(TreeFaults(files),
              (std::vector<std::string>{
                  "graphics/planted_test.cpp:3: `int Stray` stands outside namespace planted_test",
                  "game/headless/camera_test.cpp: named as game/camera_test.cpp is, in one test "
                  "program their namespaces would be one",
                  "system/2d-test.cpp: the name cannot name the file's namespace"}));
}

}  // namespace
}  // namespace unity_namespaces_test

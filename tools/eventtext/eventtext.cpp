// Build-time generator of the event text tables: reads one UTF-8 source of event lines, turns
// every text into Shift-JIS (iconv "CP932"), checks the rules every shown line must keep, and
// writes a C++ file holding the rows as byte strings. Any broken rule fails the build with the
// file and line named.
//
// Source format, one item a line:
//   # a comment (also blank lines)
//   * EVENT              starts an event of a table without stages
//   * STAGE EVENT        starts an event of a per-stage table
//   * ... open           the event may end without a last-line mark
//   C P T TEXT1|TEXT2    one line: command, portrait, display time, first and optional second row
//
// Usage: eventtext NAME SOURCE OUTPUT ROW_LIMIT EVENTS STAGED HEADLINE
//
// The list mode builds the fixed label tables (names, captions, titles), one text per index:
//   # a comment (also blank lines)
//   N TEXT               the text of index N; every index from 0 to COUNT - 1 exactly once
// Usage: eventtext --list NAME SOURCE OUTPUT BYTE_LIMIT COUNT
#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/help_flag.h"

namespace {

constexpr int kLinesPerEvent = 24;
constexpr int kStageCount = 8;
constexpr int kPortraitCount = 14;
constexpr int kShortestTime = 24;
constexpr int kLongestTime = 240;
constexpr int kLongestEventRow = 51;  // the width of an event line's text field
constexpr int kLongestListText = 255;
constexpr int kMostEvents = 255;  // also the most texts of a list

struct Options {
    std::string name;
    std::string source;
    std::string output;
    int rowLimit = 0;
    int events = 0;
    bool staged = false;
    bool headline = false;
};

struct Row {
    int stage, event, line, command, portrait, time;
    std::string text1, text2;  // Shift-JIS bytes
};

struct Event {
    int stage = -1, event = -1;
    bool open = false;
    int sourceLine = 0;
    std::vector<Row> rows;
};

[[noreturn]] void Fail(const Options& o, int line, const std::string& message) {
    std::fprintf(stderr, "%s:%d: error: %s\n", o.source.c_str(), line, message.c_str());
    std::exit(1);
}

// UTF-8 to CP932; false when some character has no Shift-JIS form or the input is not UTF-8.
bool ToShiftJis(const std::string& in, std::string& out) {
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::vector<char> buffer(in.size() * 2 + 4);
    char* inPtr = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    char* outPtr = buffer.data();
    std::size_t outLeft = buffer.size();
    const std::size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (result == static_cast<std::size_t>(-1) || inLeft != 0) return false;
    out.assign(buffer.data(), outPtr);
    return true;
}

// A single-byte '%' or control byte in a Shift-JIS string, stepping over double-byte pairs
// (whose trail byte may be any value from 0x40).
const char* BadByte(const std::string& s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
        if (lead) {
            if (i + 1 >= s.size()) return "a cut double-byte character";
            ++i;
            continue;
        }
        if (c == '%') return "a single-byte '%'";
        if (c < 0x20 || c == 0x7F) return "a control byte";
    }
    return nullptr;
}

int Number(const Options& o, int line, const std::string& word, int low, int high,
           const char* what) {
    char* end = nullptr;
    const long value = std::strtol(word.c_str(), &end, 10);
    if (word.empty() || *end != '\0' || value < low || value > high) {
        Fail(o, line,
             std::string(what) + " '" + word + "' is not a number from " + std::to_string(low) +
                 " to " + std::to_string(high));
    }
    return static_cast<int>(value);
}

std::string CheckedText(const Options& o, int line, const std::string& utf8, const char* which) {
    std::string sjis;
    if (!ToShiftJis(utf8, sjis)) Fail(o, line, std::string(which) + " has no Shift-JIS form");
    if (static_cast<int>(sjis.size()) > o.rowLimit) {
        Fail(o, line,
             std::string(which) + " is " + std::to_string(sjis.size()) +
                 " bytes in Shift-JIS; its field takes at most " + std::to_string(o.rowLimit));
    }
    if (const char* bad = BadByte(sjis)) Fail(o, line, std::string(which) + " holds " + bad);
    return sjis;
}

void CheckEvent(const Options& o, const Event& e) {
    if (e.rows.empty()) Fail(o, e.sourceLine, "event without lines");
    for (std::size_t i = 0; i + 1 < e.rows.size(); ++i) {
        if (e.rows[i].command != 0) {
            Fail(o, e.sourceLine, "a last-line command before the event's last line");
        }
    }
    if (!e.open && e.rows.back().command == 0) {
        Fail(o, e.sourceLine, "the event's last line has no last-line command");
    }
    if (o.headline && e.rows.front().text2.empty()) {
        Fail(o, e.sourceLine, "the article has no headline (second row of its first line)");
    }
}

std::vector<Event> Parse(const Options& o) {
    std::ifstream in(o.source, std::ios::binary);
    if (!in) Fail(o, 0, "cannot read the source");
    std::vector<Event> events;
    std::vector<bool> seen(static_cast<std::size_t>(kStageCount * o.events), false);
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        ++number;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (text.empty() || text[0] == '#') continue;
        if (text[0] == '*') {
            if (!events.empty()) CheckEvent(o, events.back());
            std::istringstream words(text.substr(1));
            Event e;
            e.sourceLine = number;
            std::string word;
            std::vector<std::string> list;
            while (words >> word) list.push_back(word);
            if (!list.empty() && list.back() == "open") {
                e.open = true;
                list.pop_back();
            }
            if (list.size() != (o.staged ? 2u : 1u)) Fail(o, number, "bad event header");
            e.stage = o.staged ? Number(o, number, list[0], 0, kStageCount - 1, "stage") : 0;
            e.event = Number(o, number, list.back(), 0, o.events - 1, "event");
            const std::size_t key = static_cast<std::size_t>(e.stage * o.events + e.event);
            if (seen[key]) Fail(o, number, "event given twice");
            seen[key] = true;
            events.push_back(e);
            continue;
        }
        if (events.empty()) Fail(o, number, "a line before the first event header");
        Event& e = events.back();
        std::istringstream words(text);
        std::string c, p, t;
        words >> c >> p >> t;
        std::string rest;
        std::getline(words, rest);
        const std::size_t start = rest.find_first_not_of(' ');
        rest = start == std::string::npos ? std::string() : rest.substr(start);
        Row row{};
        row.stage = e.stage;
        row.event = e.event;
        row.line = static_cast<int>(e.rows.size());
        if (row.line >= kLinesPerEvent) Fail(o, number, "more than 24 lines in one event");
        row.command = Number(o, number, c, 0, 2, "command");
        row.portrait = Number(o, number, p, 0, kPortraitCount - 1, "portrait");
        row.time = Number(o, number, t, kShortestTime, kLongestTime, "display time");
        const std::size_t bar = rest.find('|');
        if (bar != std::string::npos && rest.find('|', bar + 1) != std::string::npos) {
            Fail(o, number, "more than one '|'");
        }
        const std::string first = rest.substr(0, bar);
        const std::string second = bar == std::string::npos ? "" : rest.substr(bar + 1);
        if (first.empty()) Fail(o, number, "a shown line without a first row");
        if (bar != std::string::npos && second.empty()) Fail(o, number, "an empty second row");
        row.text1 = CheckedText(o, number, first, "the first row");
        row.text2 = CheckedText(o, number, second, "the second row");
        e.rows.push_back(row);
    }
    if (!events.empty()) CheckEvent(o, events.back());
    return events;
}

std::string Literal(const std::string& bytes) {
    // Octal escapes: never more than three digits, so no following byte can extend them.
    std::string out = "\"";
    char buffer[8];
    for (unsigned char c : bytes) {
        std::snprintf(buffer, sizeof buffer, "\\%03o", c);
        out += buffer;
    }
    return out + "\"";
}

// Replaces the output only with a complete file, so a failed run never leaves half a table.
void WriteOutput(const Options& o, const std::string& text) {
    const std::string temporary = o.output + ".new";
    {
        std::ofstream file(temporary, std::ios::binary);
        file << text;
        if (!file) Fail(o, 0, "cannot write " + temporary);
    }
    if (std::rename(temporary.c_str(), o.output.c_str()) != 0) Fail(o, 0, "cannot write output");
}

void Write(const Options& o, const std::vector<Event>& events) {
    std::ostringstream out;
    out << "// Generated by tools/eventtext from " << o.name << ".txt; do not edit.\n"
        << "#include \"game/text/event_text_rows.h\"\n\n"
        << "extern const EventTextRow " << o.name << "Rows[] = {\n";
    int count = 0;
    for (const Event& e : events) {
        for (const Row& r : e.rows) {
            out << "    {" << r.stage << ", " << r.event << ", " << r.line << ", " << r.command
                << ", " << r.portrait << ", " << r.time << ", " << Literal(r.text1) << ", "
                << Literal(r.text2) << "},\n";
            ++count;
        }
    }
    if (count == 0) out << "    {0, 0, 0, 0, 0, 0, \"\", \"\"},\n";
    out << "};\nextern const int " << o.name << "RowCount = " << count << ";\n";
    WriteOutput(o, out.str());
}

// The list mode: one checked text per index, in index order.
std::vector<std::string> ParseList(const Options& o) {
    std::ifstream in(o.source, std::ios::binary);
    if (!in) Fail(o, 0, "cannot read the source");
    std::vector<std::string> texts(static_cast<std::size_t>(o.events));
    std::vector<bool> seen(texts.size(), false);
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        ++number;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (text.empty() || text[0] == '#') continue;
        const std::size_t space = text.find(' ');
        if (space == std::string::npos) Fail(o, number, "an index without a text");
        const int index = Number(o, number, text.substr(0, space), 0, o.events - 1, "index");
        const std::size_t start = text.find_first_not_of(' ', space);
        if (start == std::string::npos) Fail(o, number, "an index without a text");
        if (seen[static_cast<std::size_t>(index)]) Fail(o, number, "index given twice");
        seen[static_cast<std::size_t>(index)] = true;
        texts[static_cast<std::size_t>(index)] =
            CheckedText(o, number, text.substr(start), "the text");
    }
    for (std::size_t i = 0; i < seen.size(); ++i) {
        if (!seen[i]) Fail(o, number, "index " + std::to_string(i) + " has no text");
    }
    return texts;
}

void WriteList(const Options& o, const std::vector<std::string>& texts) {
    std::ostringstream out;
    out << "// Generated by tools/eventtext --list from its source table; do not edit.\n"
        << "extern const char* const " << o.name << "[" << texts.size() << "] = {\n";
    for (const std::string& t : texts) out << "    " << Literal(t) << ",\n";
    out << "};\n";
    WriteOutput(o, out.str());
}

}  // namespace

int main(int argc, char** argv) {
    const char* usage =
        "usage: eventtext NAME SOURCE OUTPUT ROW_LIMIT EVENTS STAGED HEADLINE\n"
        "       eventtext --list NAME SOURCE OUTPUT BYTE_LIMIT COUNT\n";
    if (AnswerHelp(argc, argv, usage)) return 0;
    const bool list = argc > 1 && std::strcmp(argv[1], "--list") == 0;
    if (argc != (list ? 7 : 8) || AnySwitchFrom(list ? 2 : 1, argc, argv)) {
        return RefuseArguments(usage);
    }
    char** args = list ? argv + 1 : argv;
    Options o;
    o.name = args[1];
    o.source = args[2];
    o.output = args[3];
    o.rowLimit = std::atoi(args[4]);
    o.events = std::atoi(args[5]);
    if (!list) {
        o.staged = std::atoi(args[6]) != 0;
        o.headline = std::atoi(args[7]) != 0;
    }
    const int longestText = list ? kLongestListText : kLongestEventRow;
    if (o.rowLimit <= 0 || o.rowLimit > longestText || o.events <= 0 || o.events > kMostEvents) {
        std::fprintf(stderr, "eventtext: bad limits\n");
        return 2;
    }
    if (list) {
        WriteList(o, ParseList(o));
    } else {
        Write(o, Parse(o));
    }
    return 0;
}

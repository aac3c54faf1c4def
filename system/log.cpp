// The log file. Lines are converted to CR LF (stepping over two-byte characters), prefixed
// with the milliseconds since the log was created and one tab per indentation level, and
// appended with an open/append/close per call so the file is complete whenever the process
// ends. On Linux the file is written as UTF-8. One lock keeps lines of several threads whole.
#include "system/log.h"

#include <cstring>
#include <mutex>
#include <string>

#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/debug_output.h"
#include "platform/files.h"
#include "system/alloc.h"
#include "system/base_util.h"
#include "system/message_pump.h"
#include "system/system_state.h"

namespace {

struct LogState {
    char fileName[64] = "Log.txt";
    int indentation = 0;
    int midLine = 0;
    std::uint32_t startTime = 0;
    std::mutex lock;  // guards the fields above and the file appends
};

LogState g_log;

constexpr std::size_t kFixedWorkBuffer = 256;
constexpr std::size_t kFormatBuffer = 1024;

// Turns bare line feeds into CR LF; stops converting at the first line feed that already
// follows a carriage return, as the rest of such a text is taken to be converted.
std::size_t ConvertLineEnds(const char* text, std::size_t length, char* out) {
    std::size_t written = 0;
    const char* position = text;
    const char* end = text + length;
    const char* lineFeed = FindCharSjis(text, '\n');
    while (lineFeed) {
        if (lineFeed != text && lineFeed[-1] == '\r') break;
        std::size_t run = static_cast<std::size_t>(lineFeed - position);
        std::memcpy(out + written, position, run);
        written += run;
        out[written++] = '\r';
        out[written++] = '\n';
        position = lineFeed + 1;
        if (position >= end) break;
        lineFeed = FindCharSjis(position, '\n');
    }
    std::size_t rest = static_cast<std::size_t>(end - position);
    std::memcpy(out + written, position, rest);
    written += rest;
    out[written] = 0;
    return written;
}

// Whether the path's last character is a backslash; the trail byte of a two-byte character
// (表 is 0x95 0x5C) is not one.
bool EndsInSeparator(const std::string& path) {
    bool separator = false;
    for (std::size_t i = 0; i < path.size(); ++i) {
        separator = path[i] == '\\';
        if (IsSjisLead(static_cast<unsigned char>(path[i]))) ++i;
    }
    return separator;
}

}  // namespace

int StartLogFile() {
    if (g_preStart.logOff || g_preStart.callerWindow) return 1;
    std::lock_guard<std::mutex> hold(g_log.lock);
    if (g_preStart.datedLogName) {
        DateTimeRecord now;
        QueryLocalDateTime(&now);
        char number[16];
        std::string name = "Log";
        for (int field : {now.year, now.month, now.day, now.hour, now.minute}) {
            name += IntToString(field, number, 10);
            name += '_';
        }
        name += IntToString(now.second, number, 10);
        name += ".txt";
        CopyString(g_log.fileName, name.c_str());
    } else {
        CopyString(g_log.fileName, "Log.txt");
    }
    platform::RemoveFile(g_log.fileName);
    platform::CreateEmptyFile(g_log.fileName);
    g_log.indentation = 0;
    g_log.midLine = 0;
    g_log.startTime = platform::MillisecondsSinceStart();
    return 1;
}

int WriteLog(const char* text) {
    const std::size_t length = std::strlen(text);
    // Worst case every byte is a line feed that becomes two bytes.
    char fixedBuffer[kFixedWorkBuffer * 2 + 1];
    char* converted = fixedBuffer;
    if (length >= kFixedWorkBuffer) {
        converted = static_cast<char*>(AllocTracked(length * 2 + 1, nullptr, 0xFFFF));
        if (!converted) return -1;
    }
    const std::size_t convertedLength = ConvertLineEnds(text, length, converted);

    if (g_preStart.callerWindow) {
        platform::WriteDebugOutput(std::string_view(converted, convertedLength));
    } else if (!g_preStart.logOff) {
        std::lock_guard<std::mutex> hold(g_log.lock);
        if (!g_system.startDirectory.empty()) {
            std::string path = g_system.startDirectory;
            if (!EndsInSeparator(path)) path += '\\';
            path += g_log.fileName;

            std::string line;
            if (g_log.midLine == 0) {
                if (!g_preStart.noTimePrefix) {
                    char prefix[16];
                    FormatString(
                        prefix, sizeof prefix, "%d:",
                        static_cast<int>(platform::MillisecondsSinceStart() - g_log.startTime));
                    line += prefix;
                }
                line.append(static_cast<std::size_t>(g_log.indentation), '\t');
            }
            line.append(converted, convertedLength);
            std::string utf8 = platform::Cp932ToUtf8(line);
            if (platform::AppendToFile(path, utf8.data(), utf8.size())) {
                platform::WriteDebugOutput(line);
                if (length > 0) g_log.midLine = text[length - 1] != '\n' ? 1 : 0;
            }
        }
    }

    if (converted != fixedBuffer) FreeTracked(converted);
    return -1;
}

int WriteLogFormat(const char* format, ...) {
    char buffer[kFormatBuffer];
    va_list args;
    va_start(args, format);
    // Keep room for the line feed so a long text is cut, not the line end.
    FormatStringV(buffer, sizeof buffer - 1, format, args);
    va_end(args);
    AppendString(buffer, "\n");
    return WriteLog(buffer);
}

int IndentLog() {
    std::lock_guard<std::mutex> hold(g_log.lock);
    ++g_log.indentation;
    return 0;
}

int OutdentLog() {
    std::lock_guard<std::mutex> hold(g_log.lock);
    if (g_log.indentation > 0) --g_log.indentation;
    return 0;
}

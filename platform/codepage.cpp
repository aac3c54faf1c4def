// Code-page conversion through iconv. One converter per direction and thread, opened on
// first use, because an iconv_t carries shift state and is not safe to share.
#include "platform/codepage.h"

#include <iconv.h>

#include <cerrno>

namespace platform {
namespace {

struct Converter {
    iconv_t handle;
    Converter(const char* to, const char* from) : handle(iconv_open(to, from)) {}
    ~Converter() {
        if (handle != reinterpret_cast<iconv_t>(-1)) iconv_close(handle);
    }
};

std::string Convert(Converter& converter, std::string_view input, bool fromSjis) {
    std::string output;
    if (input.empty()) return output;
    if (converter.handle == reinterpret_cast<iconv_t>(-1)) {
        // No converter on this system: pass ASCII through and mark the rest.
        for (unsigned char c : input) output.push_back(c < 0x80 ? static_cast<char>(c) : '?');
        return output;
    }
    iconv(converter.handle, nullptr, nullptr, nullptr, nullptr);
    output.resize(input.size() * 4 + 8);
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    char* out = output.data();
    size_t outLeft = output.size();
    while (inLeft > 0) {
        size_t result = iconv(converter.handle, &in, &inLeft, &out, &outLeft);
        if (result != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) {
            size_t used = static_cast<size_t>(out - output.data());
            output.resize(output.size() * 2);
            out = output.data() + used;
            outLeft = output.size() - used;
            continue;
        }
        // EILSEQ or EINVAL (a truncated character): write '?' and step over the bad input.
        if (outLeft == 0) {
            size_t used = static_cast<size_t>(out - output.data());
            output.resize(output.size() * 2);
            out = output.data() + used;
            outLeft = output.size() - used;
        }
        *out++ = '?';
        --outLeft;
        size_t skip = 1;
        if (fromSjis) {
            if (IsSjisLeadByte(static_cast<unsigned char>(*in)) && inLeft >= 2) skip = 2;
        } else {
            // Skip the whole UTF-8 sequence the bad byte starts.
            unsigned char lead = static_cast<unsigned char>(*in);
            if (lead >= 0xC0) {
                while (skip < inLeft && (static_cast<unsigned char>(in[skip]) & 0xC0) == 0x80)
                    ++skip;
            }
        }
        in += skip;
        inLeft -= skip;
        iconv(converter.handle, nullptr, nullptr, nullptr, nullptr);
    }
    output.resize(static_cast<size_t>(out - output.data()));
    return output;
}

}  // namespace

std::string Cp932ToUtf8(std::string_view sjis) {
    thread_local Converter converter("UTF-8", "CP932");
    return Convert(converter, sjis, true);
}

std::string Utf8ToCp932(std::string_view utf8) {
    thread_local Converter converter("CP932", "UTF-8");
    return Convert(converter, utf8, false);
}

}  // namespace platform

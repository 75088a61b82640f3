/*
 * Converts text between UTF-8 and GBK through iconv in pieces of 256 bytes, skipping what cannot
 * be converted instead of failing.
 */
#include "platform/codepage936.h"

#include <cerrno>
#include <iconv.h>

namespace {

std::string convert(const char *to, const char *from, const std::string &text)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
        return std::string();
    std::string out;
    char buffer[256];
    char *in = const_cast<char *>(text.data());
    size_t inLeft = text.size();
    while (inLeft > 0) {
        char *o = buffer;
        size_t outLeft = sizeof(buffer);
        const size_t rc = iconv(cd, &in, &inLeft, &o, &outLeft);
        out.append(buffer, size_t(o - buffer));
        if (rc == size_t(-1)) {
            // The piece is full: its bytes are appended and iconv has moved `in` on, so the next
            // round continues there.
            if (errno == E2BIG)
                continue;
            if (errno == EINVAL) // truncated sequence at the end
                break;
            // EILSEQ: drop one byte (or, from UTF-8, the whole character) and go on.
            size_t skip = 1;
            // Only the UTF-8 source name starts with 'U'. The emoji F0 9F 98 80 gives skip 4, so
            // its continuation bytes are not tried as characters.
            if (from[0] == 'U') {
                while (skip < inLeft && (static_cast<unsigned char>(in[skip]) & 0xC0) == 0x80)
                    ++skip;
            }
            in += skip;
            inLeft -= skip;
        }
    }
    iconv_close(cd);
    return out;
}

} // namespace

std::string toCodePage936(const std::string &utf8)
{
    return convert("GBK", "UTF-8", utf8);
}

std::string fromCodePage936(const std::string &gbk)
{
    return convert("UTF-8", "GBK", gbk);
}

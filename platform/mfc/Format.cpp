// printf-style formatting with the platform's size rules. Each conversion is parsed,
// its argument fetched with the platform's width (a `long` is 32-bit there, `I64` is 64-bit,
// `I` pointer-sized, `%S` a wide text) and then formatted on its own by the C library.
#include "platform/mfc/CString.h"
#include "platform/win32/Utf16.h"

#include <cstdio>
#include <cstring>

namespace {

enum class Size { Default, Char, Short, Long64, Ptr, Max, Wide };

template <typename T> void AppendOne(std::string& out, const std::string& spec, T value) {
    char small[128];
    int n = std::snprintf(small, sizeof small, spec.c_str(), value);
    if (n < 0)
        return;
    if (size_t(n) < sizeof small) {
        out.append(small, size_t(n));
        return;
    }
    size_t at = out.size();
    out.resize(at + size_t(n) + 1);
    std::snprintf(&out[at], size_t(n) + 1, spec.c_str(), value);
    out.resize(at + size_t(n));
}

bool IsFlag(char c) {
    return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0';
}

// One conversion's parts after its '%': flags, width, precision, argument size and letter.
struct Conversion {
    std::string flags, width, precision;
    Size size = Size::Default;
    char conv = '\0';
};

// Reads the parts of the conversion at `p` up to its letter (left at `p`), taking a width or precision
// given as '*' from the arguments.
Conversion ReadConversion(const char*& p, va_list* ap) {
    Conversion c;
    std::string& flags = c.flags;
    while (IsFlag(*p))
        flags += *p++;
    std::string& width = c.width;
    if (*p == '*') {
        int w = va_arg(*ap, int);
        if (w < 0) {
            flags += '-';
            w = -w;
        }
        width = std::to_string(w);
        ++p;
    } else {
        while (*p >= '0' && *p <= '9')
            width += *p++;
    }
    std::string& precision = c.precision;
    if (*p == '.') {
        ++p;
        if (*p == '*') {
            int pr = va_arg(*ap, int);
            precision = pr < 0 ? std::string() : "." + std::to_string(pr);
            ++p;
        } else {
            precision = ".";
            while (*p >= '0' && *p <= '9')
                precision += *p++;
        }
    }
    Size& size = c.size;
    if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
        size = Size::Long64;
        p += 3;
    } else if (p[0] == 'I' && p[1] == '3' && p[2] == '2') {
        p += 3;
    } else if (*p == 'I' || *p == 'z' || *p == 't') {
        size = Size::Ptr;
        ++p;
    } else if (*p == 'j') {
        size = Size::Max;
        ++p;
    } else if (p[0] == 'h' && p[1] == 'h') {
        size = Size::Char;
        p += 2;
    } else if (*p == 'h') {
        size = Size::Short;
        ++p;
    } else if (p[0] == 'l' && p[1] == 'l') {
        size = Size::Long64;
        p += 2;
    } else if (*p == 'l' || *p == 'w') {
        size = Size::Wide; // a 32-bit integer, or a wide character or text
        ++p;
    } else if (*p == 'L') {
        size = Size::Long64; // a 64-bit integer; on floating point the platform's long double is a double
        ++p;
    }
    c.conv = *p;
    return c;
}

// Appends the conversion's argument, formatted; `start` and `length` are its text, kept when it is none.
void AppendConversion(std::string& out, const Conversion& c, va_list* ap, const char* start, size_t length) {
    const std::string head = "%" + c.flags + c.width;
    const std::string& precision = c.precision;
    const Size size = c.size;
    const char conv = c.conv;
    switch (conv) {
    case 'd':
    case 'i':
        if (size == Size::Long64)
            AppendOne(out, head + precision + "lld", va_arg(*ap, long long));
        else if (size == Size::Ptr)
            AppendOne(out, head + precision + "lld", (long long)va_arg(*ap, intptr_t));
        else if (size == Size::Max)
            AppendOne(out, head + precision + "lld", (long long)va_arg(*ap, intmax_t));
        else if (size == Size::Char)
            AppendOne(out, head + precision + "d", int((signed char)va_arg(*ap, int)));
        else if (size == Size::Short)
            AppendOne(out, head + precision + "d", int(short(va_arg(*ap, int))));
        else
            AppendOne(out, head + precision + "d", va_arg(*ap, int));
        break;
    case 'u':
    case 'o':
    case 'x':
    case 'X': {
        const std::string ll = head + precision + "ll" + conv;
        const std::string plain = head + precision + conv;
        if (size == Size::Long64)
            AppendOne(out, ll, va_arg(*ap, unsigned long long));
        else if (size == Size::Ptr)
            AppendOne(out, ll, (unsigned long long)va_arg(*ap, uintptr_t));
        else if (size == Size::Max)
            AppendOne(out, ll, (unsigned long long)va_arg(*ap, uintmax_t));
        else if (size == Size::Char)
            AppendOne(out, plain, unsigned((unsigned char)va_arg(*ap, unsigned)));
        else if (size == Size::Short)
            AppendOne(out, plain, unsigned((unsigned short)va_arg(*ap, unsigned)));
        else
            AppendOne(out, plain, va_arg(*ap, unsigned));
        break;
    }
    case 'c':
    case 'C': {
        int ch = va_arg(*ap, int);
        bool wide = (conv == 'C' && size != Size::Short) || size == Size::Wide;
        std::string text;
        if (wide) {
            WCHAR w = WCHAR(ch);
            text = Utf16ToUtf8(&w, 1);
        } else {
            text.assign(1, char(ch));
        }
        AppendOne(out, head + "s", text.c_str());
        break;
    }
    case 's':
    case 'S': {
        bool wide = (conv == 'S' && size != Size::Short) || size == Size::Wide;
        std::string text;
        if (wide) {
            const WCHAR* w = va_arg(*ap, const WCHAR*);
            text = w ? Utf16ToUtf8(w, Utf16Length(w)) : std::string("(null)");
        } else {
            const char* s = va_arg(*ap, const char*);
            text = s ? s : "(null)";
        }
        AppendOne(out, head + precision + "s", text.c_str());
        break;
    }
    case 'p':
        AppendOne(out, head + "p", va_arg(*ap, void*));
        break;
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
        AppendOne(out, head + precision + conv, va_arg(*ap, double));
        break;
    case 'n':
        // Writing through an argument pointer is refused: the argument is skipped, nothing is stored.
        (void)va_arg(*ap, void*);
        break;
    default:
        // Not a conversion: kept as text.
        out.append(start, length);
        break;
    }
}

} // namespace

std::string AfxFormatV(LPCSTR fmt, va_list args) {
    std::string out;
    if (!fmt)
        return out;
    va_list ap;
    va_copy(ap, args);
    const char* p = fmt;
    while (*p) {
        if (*p != '%') {
            const char* q = std::strchr(p, '%');
            size_t n = q ? size_t(q - p) : std::strlen(p);
            out.append(p, n);
            p += n;
            continue;
        }
        const char* start = p++;
        if (*p == '%') {
            out += '%';
            ++p;
            continue;
        }
        const Conversion c = ReadConversion(p, &ap);
        if (c.conv == '\0') {
            out.append(start);
            break;
        }
        ++p;
        AppendConversion(out, c, &ap, start, size_t(p - start));
    }
    va_end(ap);
    return out;
}

std::string AfxFormat(LPCSTR pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    std::string out = AfxFormatV(pszFormat, args);
    va_end(args);
    return out;
}

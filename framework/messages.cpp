#include "framework/messages.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "drivers/tolvar_32.h"
#include "framework/session.h"
#include "platform/ui/ui.h"

namespace {

// printf into a string that grows to the whole text.
std::string FormatV(const char *format, va_list args) {
    // The first pass uses up its argument list, so it works on a copy and leaves args fresh for a
    // second pass.
    va_list copy;
    va_copy(copy, args);
    char small[512];
    const int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0) return std::string();
    // Up to 511 characters fit beside the terminator; a longer text is printed again into a string
    // of exactly the needed size.
    if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(n));
    return out;
}

int Ask(SessionRecord *record, const std::string &text) {
    const int button = QuestionPopup(ProgramTitle(record), text.c_str(), Text(record, "Да", "OK"),
                                     Text(record, "Нет", "Cancel"), 1, 2);
    return button == 2 ? 1 : 0;
}

// The lines of ConfirmParameterChange by view kind; Russian whatever the language.
const char *const kParameterLines[3][2] = {
    {"время измерения: %s c", "период дискретизации: %s c"},
    {"диапазон спектра: %s Гц", "период дискретизации: %s Гц"},
    {"количество отрезков гистограммы: %s Гц", ""},
};

// Replaces "%s" by hand, so any other percent sign in the line is copied as it stands.
std::string FillLine(const char *line, const std::string &number) {
    std::string out;
    for (const char *p = line; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            out += number;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

}  // namespace

const char *Text(const SessionRecord *record, const char *russian, const char *english) {
    return Text(record ? record->LanguageFlag : 0, russian, english);
}

const char *ProgramTitle(const SessionRecord *record) { return Text(record, "ЗАРВИК", "ZARVIK"); }

void ShowMessage(SessionRecord *record, const char *format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = FormatV(format, args);
    va_end(args);
    MessagePopup(ProgramTitle(record), text.c_str(), "OK");
}

int AskQuestion(SessionRecord *record, const char *format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = FormatV(format, args);
    va_end(args);
    return Ask(record, text);
}

int ConfirmParameterChange(SessionRecord *record, int kind, TwoTextFormat format, double first, double second) {
    std::string line1, line2;
    if (kind >= 0 && kind < kViewCount) {
        line1 = FillLine(kParameterLines[kind][0], FormatNumber(2, &first, 3, nullptr));
        line2 = FillLine(kParameterLines[kind][1], FormatNumber(2, &second, 3, nullptr));
    }
    // The format holds exactly two "%s" (checked when it was compiled).
    std::string text;
    int next = 0;
    for (const char *p = format.text; *p; ++p) {
        if (p[0] == '%' && p[1] == '%') {
            text += '%';
            ++p;
        } else if (p[0] == '%' && p[1] == 's') {
            text += next++ == 0 ? line1 : line2;
            ++p;
        } else {
            text += *p;
        }
    }
    return Ask(record, text);
}

void ShowDriverError(SessionRecord *record, uint32_t driverSession, const char *context) {
    if (!record) return;
    const ModuleEntry *match = nullptr;
    const int count =
        record->ModuleCount < 0 ? 0 : (record->ModuleCount > kMaxModules ? kMaxModules : record->ModuleCount);
    for (int i = 0; i < count; ++i) {
        if (record->Modules[i].DriverSession == driverSession) {
            match = &record->Modules[i];
            break;
        }
    }
    char driverText[256 + 1] = {};
    tolvar_error_message(match ? match->DriverSession : 0, record->LastDriverStatus, driverText);
    driverText[256] = '\0';
    std::string text = context ? context : "";
    text += "   ";
    text += driverText;
    MessagePopup(match ? match->DisplayName.c_str() : ProgramTitle(record), text.c_str(), "OK");
}

// Scales the value to a mantissa and exponent, rounds it to decimals places and writes the rounded
// value back through value. Style 2 moves the exponent in steps of 3, other styles in steps of 1.
// Null, NaN and infinity give "-" without a unit.
std::string FormatNumber(int style, double *value, int decimals, const char *unit) {
    if (!value) return "-";
    double v = *value;
    if (std::isnan(v) || std::isinf(v)) return "-";
    const double m = style == 2 ? 1000.0 : 10.0;
    const int s = style == 2 ? 3 : 1;
    int e = 0;
    // Zero must be caught here, or the loop below would never end.
    if (std::fabs(v) < 1e-17) {
        v = 0.0;
    } else {
        while (std::fabs(v) < 1.0) {
            v *= m;
            e -= s;
        }
    }
    // The bound itself is not scaled: in style 2, 1000 stays "1000.000" while 12345 becomes
    // "12.345E+3".
    while (std::fabs(v) > m) {
        v /= m;
        e += s;
    }
    const int d = decimals < 0 ? 0 : (decimals > 15 ? 15 : decimals);
    const double scale = std::pow(10.0, d);
    double whole = 0.0;
    const double fraction = std::modf(v * scale, &whole);
    // An exact half is cut off, not rounded up. The mantissa is at least 1 in size unless it is 0,
    // so the sign of whole tells the direction.
    if (std::fabs(fraction) > 0.5) whole = whole <= 0.0 ? whole - 1.0 : whole + 1.0;
    v = whole / scale;
    if (e < -12) {
        v = 0.0;
        e = 0;
    }
    const double written = v * std::pow(10.0, e);
    *value = written;

    char buffer[512];
    std::string text;
    if (style == 0 && d != 0) {
        std::snprintf(buffer, sizeof buffer, "%.*f", d, written);
        text = buffer;
        // A nonzero value that prints as zeros is marked: 0.004 with two decimals gives "0.00...".
        if (written != 0.0 && text.find_first_not_of(".0") == std::string::npos) text += "...";
    } else if (e == 0) {
        std::snprintf(buffer, sizeof buffer, "%.*f", d, v);
        text = buffer;
    } else {
        std::snprintf(buffer, sizeof buffer, "%.*fE%c%d", d, v, e < 0 ? '-' : '+', e < 0 ? -e : e);
        text = buffer;
    }
    if (unit) {
        text += ' ';
        text += unit;
    }
    return text;
}

#pragma once
// Message boxes and number text. Boxes are titled "ЗАРВИК" or "ZARVIK" by the session's
// language (Russian without a session) and go through the user-interface layer's popup hook.
// The format of ShowMessage and AskQuestion is a printf literal checked by the compiler, that of
// ConfirmParameterChange a literal checked at compile time to hold exactly two "%s"; texts from
// the operator or the driver go in only as arguments. Texts grow as needed; nothing is cut.

#include <cstdint>
#include <string>

struct SessionRecord;

// The box title for the session's language ("ЗАРВИК" for a null record).
const char *ProgramTitle(const SessionRecord *record);

// The one text of a Russian/English pair in the panel's language, the pair given as the resource
// holds it: Russian first. By the session's language (Russian for a null record), or by a
// language flag (0 Russian, non-zero English) where no record is at hand. A null text gives "".
// A pair of format literals stays checked against the arguments of ShowMessage and the like.
const char *Text(const SessionRecord *record, const char *russian, const char *english)
    __attribute__((format_arg(2), format_arg(3)));
inline const char *Text(int languageFlag, const char *russian, const char *english)
    __attribute__((format_arg(2), format_arg(3)));
inline const char *Text(int languageFlag, const char *russian, const char *english) {
    const char *text = languageFlag ? english : russian;
    return text ? text : "";
}

// A box with the one button "OK" (also Enter).
void ShowMessage(SessionRecord *record, const char *format, ...) __attribute__((format(printf, 2, 3)));
// A box with "Да"/"Нет" ("OK"/"Cancel" in English); Enter chooses the first, Esc the second.
// 1 when the second button or Esc ended it, else 0.
int AskQuestion(SessionRecord *record, const char *format, ...) __attribute__((format(printf, 2, 3)));

// A format literal with exactly two "%s" and no other conversion ("%%" allowed); anything else
// does not compile.
struct TwoTextFormat {
    const char *text;
    consteval TwoTextFormat(const char *format) : text(format) {
        int texts = 0;
        for (const char *p = format; *p; ++p) {
            if (*p != '%') continue;
            ++p;
            if (*p == '%') continue;
            if (*p != 's') throw "the format may hold only two %s conversions";
            ++texts;
        }
        if (texts != 2) throw "the format must hold exactly two %s conversions";
    }
};
// Asks before a signal file changes the time base of view kind 0, 1 or 2: the two values go
// into the kind's two lines (engineering style, 3 decimals), the lines into format's two "%s".
// 1 when the operator declined (second button or Esc), else 0.
int ConfirmParameterChange(SessionRecord *record, int kind, TwoTextFormat format, double first, double second);

// Reports the session's LastDriverStatus: "%s   %s" of the context and the driver's text,
// titled with the display name of the first module entry (of the first ModuleCount) whose
// driver session matches, else by language; the driver is asked with session 0 when none
// matches.
void ShowDriverError(SessionRecord *record, uint32_t driverSession, const char *context);

// Number text. style 0 floating point, 1 scientific, 2 engineering; decimals are clamped to
// 0..15; unit (may be null) follows after one blank. The rounded value is written back through
// value. NaN and infinities give "-" and nothing is written back.
std::string FormatNumber(int style, double *value, int decimals, const char *unit);

// SPDX-License-Identifier: GPL-3.0-or-later
#include "vb/Conversions.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <optional>
#include <string>

#include "vb/Clock.h"
#include "vb/NumberText.h"
#include "vb/VbError.h"
#include "vb/VbLocale.h"

namespace vb {

// ---- numbers -------------------------------------------------------------

double Val(const QString& text) {
    // VB ignores blanks, tabs and line feeds anywhere in the text.
    std::string c;
    // Only the three blank kinds named are dropped. Each character at or above 128 becomes the
    // byte 0x7f, which no later test takes as a digit, sign or point, so reading stops there.
    for (QChar ch : text)
        if (ch != QLatin1Char(' ') && ch != QLatin1Char('\t') && ch != QLatin1Char('\n'))
            c += ch.unicode() < 128 ? char(ch.unicode()) : '\x7f';

    // "&H" picks radix 16 and "&O" radix 8. Any other letter after '&' returns 0. A lone "&" goes
    // on to the decimal path, finds no digits and also returns 0.
    if (c.size() >= 2 && c[0] == '&') {
        const char k = char(std::toupper(static_cast<unsigned char>(c[1])));
        const int radix = k == 'H' ? 16 : (k == 'O' ? 8 : 0);
        if (!radix)
            return 0;
        // Scanning stops at the first character outside the radix. For "&O19" it stops after
        // "&O1", so the 9 is ignored.
        size_t j = 2;
        while (j < c.size() && std::isxdigit(static_cast<unsigned char>(c[j])) &&
               (radix == 16 || (c[j] >= '0' && c[j] <= '7')))
            ++j;
        // The prefix and its digits go to ParseLocaleNumber. "&H" with no digits returns 0
        // whatever that gave, and a text it could not read raises overflow.
        const auto v = ParseLocaleNumber(QString::fromLatin1(c.data(), qsizetype(j)));
        if (j == 2)
            return 0;
        if (!v)
            Raise(errOverflow);
        return *v;
    }

    // Decimal path: an optional sign, then integer digits, then an optional point and fraction
    // digits. Anything else ends the number, so "12abc" gives 12 and "1.2.3" gives 1.2.
    size_t i = 0;
    std::string num;
    if (i < c.size() && (c[i] == '+' || c[i] == '-'))
        num += c[i++];
    int digits = 0;
    while (i < c.size() && std::isdigit(static_cast<unsigned char>(c[i])))
        num += c[i++], ++digits;
    if (i < c.size() && c[i] == '.') {
        num += c[i++];
        while (i < c.size() && std::isdigit(static_cast<unsigned char>(c[i])))
            num += c[i++], ++digits;
    }
    // digits counts both sides of the point, so "." or "-" alone returns 0 while ".5" returns 0.5.
    if (digits == 0)
        return 0;
    // D marks an exponent like E. It is copied as "e" only when at least one exponent digit
    // follows, so "5e" reads as 5 and "2D3" as 2000.
    if (i < c.size() && (c[i] == 'e' || c[i] == 'E' || c[i] == 'd' || c[i] == 'D')) {
        size_t j = i + 1;
        std::string e = "e";
        if (j < c.size() && (c[j] == '+' || c[j] == '-'))
            e += c[j++];
        int ed = 0;
        while (j < c.size() && std::isdigit(static_cast<unsigned char>(c[j])))
            e += c[j++], ++ed;
        if (ed)
            num += e;
    }
    // from_chars rejects a leading '+', so it is stepped over; a '-' stays in the text.
    const char* b = num.data();
    if (*b == '+')
        ++b;
    double v = 0;
    auto [ptr, ec] = std::from_chars(b, num.data() + num.size(), v);
    // strtod on the same text tells which way it went out of range: "1e400" gives a huge value and
    // raises overflow, while "1e-400" is below 1 and returns 0.
    if (ec == std::errc::result_out_of_range) {
        // Too small rounds to 0; too large is VB's overflow.
        if (std::abs(std::strtod(num.c_str(), nullptr)) >= 1)
            Raise(errOverflow);
        return 0;
    }
    return v;
}

namespace {
// Used by every text conversion below: unreadable text is a type mismatch, and an infinity or NaN
// is an overflow.
double numberFromText(const QString& text) {
    const auto v = ParseLocaleNumber(text);
    if (!v)
        Raise(errTypeMismatch);
    if (!std::isfinite(*v))
        Raise(errOverflow);
    return *v;
}

template <class T>
T roundChecked(double value) {
    if (!std::isfinite(value))
        Raise(errOverflow);
    // In the default rounding mode CInt(2.5) is 2 and CInt(3.5) is 4.
    const double r = std::nearbyint(value);  // the default mode: half to even
    // The range test comes after rounding. For qint16, 32767.4 rounds to 32767 and passes, while
    // 32767.5 rounds to 32768 and raises overflow.
    if (r < double(std::numeric_limits<T>::min()) || r > double(std::numeric_limits<T>::max()))
        Raise(errOverflow);
    return T(r);
}
}  // namespace

// CInt is 16-bit and CLng 32-bit. Their text forms read the number first, then round it the same
// way.
qint16 CInt(double value) { return roundChecked<qint16>(value); }
qint16 CInt(const QString& text) { return CInt(numberFromText(text)); }
qint32 CLng(double value) { return roundChecked<qint32>(value); }
qint32 CLng(const QString& text) { return CLng(numberFromText(text)); }

// The compiler builtin reports wrap-around, so 2147483647 + 1 raises overflow instead of turning
// negative.
qint32 AddLong(qint32 a, qint32 b) {
    qint32 sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        Raise(errOverflow);
    return sum;
}

bool CBool(double value) { return value != 0; }

// "True" and "False" match in any case after trimming. Any other text must read as a number, where
// nonzero is true.
bool CBool(const QString& text) {
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    return numberFromText(text) != 0;
}

double CDbl(const QString& text) { return numberFromText(text); }

// A double beyond float range raises overflow instead of becoming infinity, and so does infinity
// itself.
float CSng(double value) {
    if (std::isnan(value) || std::abs(value) > double(FLT_MAX))
        Raise(errOverflow);
    return float(value);
}

float CSng(const QString& text) { return CSng(numberFromText(text)); }

// True exactly when numberFromText would return a value without raising.
bool IsNumeric(const QString& text) {
    const auto v = ParseLocaleNumber(text);
    return v && std::isfinite(*v);
}

// Str always uses '.', drops the leading zero of a fraction and puts a blank before non-negative
// values: 0.5 gives " .5" and -0.5 gives "-.5".
QString Str(double value) {
    QString s = NumberText(value, QStringLiteral("."));
    if (s.startsWith(QLatin1String("0.")))
        s.remove(0, 1);
    else if (s.startsWith(QLatin1String("-0.")))
        s.remove(1, 1);
    return value >= 0 ? QLatin1Char(' ') + s : s;
}

QString Str(float value) {
    QString s = SingleText(value, QStringLiteral("."));
    if (s.startsWith(QLatin1String("0.")))
        s.remove(0, 1);
    else if (s.startsWith(QLatin1String("-0.")))
        s.remove(1, 1);
    return value >= 0 ? QLatin1Char(' ') + s : s;
}

// Integers get the same sign blank: 7 gives " 7" and -7 gives "-7".
QString StrInteger(qint64 value) {
    return value >= 0 ? QLatin1Char(' ') + QString::number(value) : QString::number(value);
}

// The CStr forms use the locale's decimal point and no sign blank, unlike Str.
QString CStr(double value) { return NumberText(value, DecimalPoint()); }
QString CStr(float value) { return SingleText(value, DecimalPoint()); }
QString CStrInteger(qint64 value) { return QString::number(value); }
QString CStr(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }
QString CStr(const QDateTime& value) { return GeneralDateText(value); }

// ---- dates ---------------------------------------------------------------

namespace {
// Serial day 0: serial 1 is 1899-12-31 and serial 2 is 1900-01-01.
const QDate kSerialZero(1899, 12, 30);

// Years of one or two digits pivot at 30: "29" gives 2029 and "30" gives 1930. Longer ones stay as
// written, so "029" gives 29, which dateOf then rejects.
int expandYear(const QString& digits) {
    const int y = digits.toInt();
    if (digits.size() <= 2)
        return y < 30 ? 2000 + y : 1900 + y;
    return y;
}

// found tells midnight apart from no time at all.
struct TimeOfDay {
    QTime time;
    bool found = false;
};

// Takes the time of day out of the text; false when a time is there but wrong.
bool takeTime(QString& text, TimeOfDay& out) {
    // full takes h:mm, with optional seconds, a fraction and A/P/AM/PM. It starts at the text's
    // start, a blank or an ISO 'T', and ends at the text's end or a blank. hourOnly takes a bare
    // hour with AM/PM, as in "3 PM".
    static const QRegularExpression full(
        QStringLiteral("(?:^|[\\sT])(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:[.,](\\d+))?)?\\s*([AaPp][Mm]?)?(?=$|\\s)"));
    static const QRegularExpression hourOnly(QStringLiteral("(?:^|\\s)(\\d{1,2})\\s*([AaPp][Mm])(?=$|\\s)"));
    // The locale's AM/PM words are turned into "AM"/"PM", so both patterns need only the English
    // letters. The changed text is also what is handed back.
    const QString am = AmText(), pm = PmText();
    QString work = text;
    // The locale's own AM/PM words read as AM/PM.
    if (!am.isEmpty() && am.compare(QLatin1String("AM"), Qt::CaseInsensitive) != 0)
        work.replace(am, QStringLiteral("AM"), Qt::CaseInsensitive);
    if (!pm.isEmpty() && pm.compare(QLatin1String("PM"), Qt::CaseInsensitive) != 0)
        work.replace(pm, QStringLiteral("PM"), Qt::CaseInsensitive);

    QRegularExpressionMatch m = full.match(work);
    int h = 0, mi = 0, s = 0, ms = 0;
    QString ampm;
    if (m.hasMatch()) {
        h = m.captured(1).toInt();
        mi = m.captured(2).toInt();
        s = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
        // Fraction digits are parts of a second: ".5" gives 500 ms and ".1234" gives 123 ms.
        // ".9996" rounds to 1000, which the clamp at the QTime keeps inside the same second.
        if (!m.captured(4).isEmpty())
            ms = int(std::lround(QString(QStringLiteral("0.") + m.captured(4)).toDouble() * 1000));
        ampm = m.captured(5).toUpper();
    } else {
        m = hourOnly.match(work);
        // Finding no time is not an error; out.found stays false.
        if (!m.hasMatch())
            return true;
        h = m.captured(1).toInt();
        ampm = m.captured(2).toUpper();
    }
    // With AM/PM the hour must be 1 to 12. "12 AM" gives 0, "12 PM" gives 12 and "3 P" gives 15,
    // while "13 PM" fails and so does the whole date.
    if (!ampm.isEmpty()) {
        if (h < 1 || h > 12)
            return false;
        if (ampm.startsWith(QLatin1Char('P')) && h != 12)
            h += 12;
        else if (ampm.startsWith(QLatin1Char('A')) && h == 12)
            h = 0;
    }
    // Without AM/PM the hour may go up to 23, so "24:00" is rejected.
    if (h > 23 || mi > 59 || s > 59)
        return false;
    out.time = QTime(h, mi, s, std::min(ms, 999));
    out.found = true;
    // The time is cut out and a blank put in its place, so the words on either side stay apart.
    text = work.left(m.capturedStart()) + QLatin1Char(' ') + work.mid(m.capturedEnd());
    return true;
}

// The date locale is tried first, then US English. A word matches the full name, the short name
// without dots, or a prefix of three or more letters of the full name, so "sept" gives 9 and "ju"
// gives 0.
int monthFromWord(const QString& word) {
    const QString w = word.toLower();
    const QLocale locales[] = {DateLocale(), QLocale(QLocale::English, QLocale::UnitedStates)};
    for (const QLocale& l : locales)
        for (int m = 1; m <= 12; ++m) {
            const QString full = l.monthName(m, QLocale::LongFormat).toLower();
            const QString abbr = l.monthName(m, QLocale::ShortFormat).toLower().remove(QLatin1Char('.'));
            if (w == full || w == abbr || (w.size() >= 3 && full.startsWith(w)))
                return m;
        }
    return 0;
}

// Weekday names are recognised only so that parseDatePart can skip them.
bool isWeekday(const QString& word) {
    const QString w = word.toLower();
    const QLocale locales[] = {DateLocale(), QLocale(QLocale::English, QLocale::UnitedStates)};
    for (const QLocale& l : locales)
        for (int d = 1; d <= 7; ++d)
            if (w == l.dayName(d, QLocale::LongFormat).toLower() ||
                w == l.dayName(d, QLocale::ShortFormat).toLower().remove(QLatin1Char('.')))
                return true;
    return false;
}

// Years below 100 fail, as do impossible days such as February 30.
std::optional<QDate> dateOf(int y, int m, int d) {
    if (y < 100 || y > 9999)
        return std::nullopt;
    QDate date(y, m, d);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// A date of numbers alone ("12/31/2026", "2026-12-31"): ASCII digits
// parted by the separators every date may use, with no time, words or
// blanks. Its numbers (put into `numbers`, in part also when it is not such
// a date) are those the general reading would find, without its regular
// expressions, which take longer to build than such a date to read.
bool plainNumericDate(const QString& text, QStringList* numbers) {
    bool digit = false;
    qsizetype start = 0;
    // At the end, a '/' stands in for the last character and flushes the last number. "12/31/2026"
    // yields 12, 31 and 2026. For "12/31 5" the blank returns false with only 12 collected.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const QChar c = i < text.size() ? text.at(i) : QChar(u'/');
        if (c >= u'0' && c <= u'9') {
            if (!digit)
                start = i;
            digit = true;
            continue;
        }
        if (c != u'/' && c != u'-' && c != u'.' && c != u',')
            return false;
        if (digit && numbers)
            *numbers << text.mid(start, i - start);
        digit = false;
    }
    return true;
}

std::optional<QDate> parseDatePart(const QString& text) {
    // A token is a run of digits, a run of letters, or one punctuation mark or underscore.
    // Whitespace between tokens is skipped.
    static const QRegularExpression token(QStringLiteral("(\\d+)|([^\\W\\d_]+)|([^\\w\\s]|_)"));
    QStringList numbers;
    int month = 0;
    QStringList plainNumbers;
    const bool plain = plainNumericDate(text, &plainNumbers);
    if (plain)
        numbers = std::move(plainNumbers);
    // A plain date already has its numbers, so the iterator is left empty and the loop never runs.
    auto it = plain ? QRegularExpressionMatchIterator() : token.globalMatch(text);
    while (!plain && it.hasNext()) {
        const auto m = it.next();
        if (!m.captured(1).isEmpty()) {
            numbers << m.captured(1);
        } else if (!m.captured(2).isEmpty()) {
            const QString w = m.captured(2);
            if (isWeekday(w))
                continue;
            const int mo = monthFromWord(w);
            // A word that is neither a weekday nor a month, or a second month word, rejects the
            // text.
            if (!mo || month)
                return std::nullopt;
            month = mo;
        } else {
            const QString sep = m.captured(3);
            static const QString allowed = QStringLiteral("/-.,");
            // Any other mark is allowed only if it is the locale's date separator.
            if (!allowed.contains(sep) && sep != DateSeparator())
                return std::nullopt;
        }
    }
    const int thisYear = Date().year();
    // A number counts as a year with three or more digits or a value over 31, as in "2026", "045"
    // or "99".
    auto isYear = [](const QString& n) { return n.size() >= 3 || n.toInt() > 31; };

    // With a month word and one number, that number is a year ("May 2026" gives 2026-05-01) or a
    // day in this year ("May 5"). With two numbers, day then year is taken unless only the first
    // looks like a year: "5 May 26" gives 2026-05-05.
    if (month) {
        if (numbers.size() == 1) {
            if (isYear(numbers[0]))
                return dateOf(expandYear(numbers[0]), month, 1);
            return dateOf(thisYear, month, numbers[0].toInt());
        }
        if (numbers.size() == 2) {
            if (isYear(numbers[0]) && !isYear(numbers[1]))
                return dateOf(expandYear(numbers[0]), month, numbers[1].toInt());
            return dateOf(expandYear(numbers[1]), month, numbers[0].toInt());
        }
        return std::nullopt;
    }

    if (numbers.size() == 3) {
        const QString& a = numbers[0];
        const QString& b = numbers[1];
        const QString& c = numbers[2];
        // A leading year forces year, month, day. Otherwise the user's order is tried first, then
        // MDY, DMY and YMD, and the first valid date wins: under MDY, "13/5/2026" fails and reads
        // as DMY, 2026-05-13.
        if (isYear(a))
            return dateOf(expandYear(a), b.toInt(), c.toInt());
        DateOrder orders[] = {UserDateOrder(), DateOrder::MDY, DateOrder::DMY, DateOrder::YMD};
        for (DateOrder o : orders) {
            std::optional<QDate> d;
            switch (o) {
            case DateOrder::MDY: d = dateOf(expandYear(c), a.toInt(), b.toInt()); break;
            case DateOrder::DMY: d = dateOf(expandYear(c), b.toInt(), a.toInt()); break;
            case DateOrder::YMD: d = dateOf(expandYear(a), b.toInt(), c.toInt()); break;
            }
            if (d)
                return d;
        }
        return std::nullopt;
    }
    // Two numbers: one that looks like a year makes the other the month, on day 1. Otherwise the
    // day falls in this year, first in the user's order and swapped if invalid: under DMY, "5/13"
    // reads as May 13.
    if (numbers.size() == 2) {
        const QString& a = numbers[0];
        const QString& b = numbers[1];
        if (isYear(a))
            return dateOf(expandYear(a), b.toInt(), 1);
        if (isYear(b))
            return dateOf(expandYear(b), a.toInt(), 1);
        const bool dayFirst = UserDateOrder() == DateOrder::DMY;
        auto d = dayFirst ? dateOf(thisYear, b.toInt(), a.toInt()) : dateOf(thisYear, a.toInt(), b.toInt());
        if (!d)
            d = dayFirst ? dateOf(thisYear, a.toInt(), b.toInt()) : dateOf(thisYear, b.toInt(), a.toInt());
        return d;
    }
    // With no month word, one number or four and more fail.
    return std::nullopt;
}

std::optional<QDateTime> parseDate(const QString& input) {
    QString text = input.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    TimeOfDay tod;
    // A date of numbers alone holds no time (a time needs a colon or AM/PM).
    if (!plainNumericDate(text, nullptr)) {
        if (!takeTime(text, tod))
            return std::nullopt;
        text = text.trimmed();
    }
    // A time alone, as in "14:30", is dated on serial zero. Text with neither a date nor a time
    // fails.
    QDate date = kSerialZero;
    if (!text.isEmpty()) {
        const auto d = parseDatePart(text);
        if (!d)
            return std::nullopt;
        date = *d;
    } else if (!tod.found) {
        return std::nullopt;
    }
    return QDateTime(date, tod.found ? tod.time : QTime(0, 0));
}
}  // namespace

// Raises type mismatch exactly where IsDate returns false.
QDateTime CDate(const QString& text) {
    const auto d = parseDate(text);
    if (!d)
        Raise(errTypeMismatch);
    return *d;
}

bool IsDate(const QString& text) { return parseDate(text).has_value(); }

QDateTime CDate(double serial) {
    if (!std::isfinite(serial) || serial < -657434.0 || serial >= 2958466.0)
        Raise(errOverflow);
    // For negative serials the fraction still counts forward from midnight: -1.25 gives 1899-12-29
    // 06:00.
    const double whole = std::trunc(serial);
    const double fraction = std::abs(serial - whole);
    qint64 ms = std::llround(fraction * 86400000.0);
    qint64 days = qint64(whole);
    // Rounding to milliseconds can reach a whole day, as with 0.9999999999. The day then carries
    // one step away from zero.
    if (ms >= 86400000) {
        ms -= 86400000;
        days += serial < 0 ? -1 : 1;
    }
    return QDateTime(kSerialZero.addDays(days), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

// The inverse of CDate(double): before serial zero the time is subtracted, so 1899-12-29 06:00
// gives -1.25 again.
double DateToSerial(const QDateTime& value) {
    const qint64 days = kSerialZero.daysTo(value.date());
    const double fraction = value.time().msecsSinceStartOfDay() / 86400000.0;
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

}  // namespace vb

// The worksheet scan. It reads only what it can read exactly as the parser would: for any
// markup it accepts, the parser reports the same elements, attributes and text (line ends and
// references resolved the same way), and whatever the parser would refuse makes it give up.
#include "libs/office_formats/xlsx_sheet_scanner.h"

#include "libs/office_formats/office_xml.h"

#include <QtCore/QString>

#include <algorithm>
#include <cstring>

namespace tarvello {

namespace {

// The most markup a piece may leave unfinished (a tag, a reference, a text's last characters).
constexpr std::size_t kCarryLimit = 1 << 20;

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Names are read as ASCII only, so a tag or attribute name with any other byte fails and the scan
// gives up. The colon counts as a name character, which keeps "x:row" one name that does not equal
// "row"; startTag refuses a leading colon itself.
bool isNameStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}

bool isNameCharacter(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

// The code points XML allows in a document.
bool isXmlCharacter(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// The length of the character at `at`: 0 when it is malformed UTF-8 or no XML character, -1
// when `end` cuts it.
int characterLength(const char *at, const char *end)
{
    const auto first = quint8(*at);
    if (first < 0x80)
        return first >= 0x20 || first == '\t' || first == '\n' || first == '\r' ? 1 : 0;
    int length = 0;
    char32_t code = 0;
    char32_t least = 0;
    // C0, C1 and F5 to FF can start no valid sequence. Overlong forms behind E0 and F0 pass here
    // and are caught by `least`: E0 80 80 decodes to 0, below 0x800, and yields 0.
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
        code = first & 0x1F;
        least = 0x80;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        code = first & 0x0F;
        least = 0x800;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        code = first & 0x07;
        least = 0x10000;
    } else {
        return 0;
    }
    for (int i = 1; i < length; ++i) {
        // The bytes present are checked before the cut is noticed, so a malformed character is
        // refused at once and -1 means that more input may still complete it.
        if (at + i >= end)
            return -1;
        const auto next = quint8(at[i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3F);
    }
    // E2 82 AC gives 0x2, then 0x82, then 0x20AC, which is at least 0x800 and allowed, so the
    // length is 3. Encoded surrogates decode but fail isXmlCharacter.
    return code >= least && isXmlCharacter(code) ? length : 0;
}

// Does not check `code`; callers pass what readReference has already held to isXmlCharacter.
// U+00E9 becomes C3 A9.
void appendUtf8(std::string &out, char32_t code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// `cut` asks for more bytes and leaves the reference to be read again from its "&"; `bad` makes
// the scan give up.
enum class Reference : quint8 { complete, cut, bad };

// The reference at `at` ("&" ... ";"): a predefined entity or a character reference to an XML
// character. On `complete`, `code` holds the character and `at` is past the ";".
Reference readReference(const char *&at, const char *end, char32_t &code)
{
    const char *p = at + 1;
    const char *semicolon = nullptr;
    // The ";" must be among the 12 bytes after "&". That fits "&#x10FFFF;", while a reference
    // padded with many zeros counts as bad and leaves the sheet to the parser. The bound also
    // stops a stray "&" from waiting for input without end.
    for (const char *q = p; q < end && q < p + 12; ++q) {
        if (*q == ';') {
            semicolon = q;
            break;
        }
    }
    if (!semicolon)
        return end - p < 12 ? Reference::cut : Reference::bad;
    const std::string_view body(p, std::size_t(semicolon - p));
    if (body.size() >= 2 && body[0] == '#') {
        // Only a lower-case "x" marks hexadecimal; in "&#X41;" the "X" is no decimal digit and the
        // reference is bad. "&#x41;" gives 4, then 4 * 16 + 1 = 65.
        const bool hex = body[1] == 'x';
        const std::string_view digits = body.substr(hex ? 2 : 1);
        if (digits.empty())
            return Reference::bad;
        char32_t value = 0;
        for (const char c : digits) {
            int digit = -1;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            if (digit < 0)
                return Reference::bad;
            value = value * (hex ? 16 : 10) + char32_t(digit);
            // Checked after each digit, so `value` is at most 0x10FFFF before it is multiplied and
            // cannot wrap round to an allowed character.
            if (value > 0x10FFFF)
                return Reference::bad;
        }
        if (!isXmlCharacter(value))
            return Reference::bad;
        code = value;
    } else if (body == "lt") {
        code = '<';
    } else if (body == "gt") {
        code = '>';
    } else if (body == "amp") {
        code = '&';
    } else if (body == "quot") {
        code = '"';
    } else if (body == "apos") {
        code = '\'';
    } else {
        return Reference::bad;
    }
    // `at` moves only on success. After a cut or bad reference it still points at the "&", which
    // is where the carry has to begin.
    at = semicolon + 1;
    return Reference::complete;
}

// Text with its line ends as the parser reports them: CR LF and a lone CR become LF.
void appendLines(std::string &out, std::string_view text)
{
    // "a\r\nb\rc" becomes "a\nb\nc". A CR at the very end turns into LF at once, so text and cdata
    // hold such a CR back while the next piece could still bring its LF.
    std::size_t from = 0;
    for (std::size_t cr = text.find('\r'); cr != std::string_view::npos; cr = text.find('\r', from)) {
        out.append(text.substr(from, cr - from));
        out += '\n';
        from = cr + 1;
        if (from < text.size() && text[from] == '\n')
            ++from;
    }
    out.append(text.substr(from));
}

// An attribute value as the parser reports it (references resolved, each literal tab, line end
// or CR LF a space), from its raw text, which has been checked.
std::string attributeValue(std::string_view raw)
{
    std::string value;
    const char *at = raw.data();
    const char *end = raw.data() + raw.size();
    while (at < end) {
        if (*at == '&') {
            char32_t code = 0;
            // The result needs no check because startTag has read the same reference successfully.
            // With unchecked input `at` might not move and the loop would not end. A tab or line
            // end written as a reference is appended as it is; only literal ones become spaces.
            readReference(at, end, code);
            appendUtf8(value, code);
        } else if (*at == '\r') {
            value += ' ';
            at += at + 1 < end && at[1] == '\n' ? 2 : 1;
        } else {
            value += *at == '\t' || *at == '\n' ? ' ' : *at;
            ++at;
        }
    }
    return value;
}

// The column of a cell reference as xlsxColumnNumber reads it; -1 when it cannot tell without
// case rules beyond ASCII.
int columnOfReference(std::string_view reference)
{
    // Letters are read as base 26 digits from 1 to 26: "AB12" gives 1 * 26 + 2 = 28, and "XFD"
    // gives 24, 630, 16384. The first other ASCII character ends the number, so "12" gives 0.
    int number = 0;
    for (const char c : reference) {
        if (quint8(c) >= 0x80)
            return -1;
        const char upper = c >= 'a' && c <= 'z' ? char(c - 32) : c;
        if (upper < 'A' || upper > 'Z')
            break;
        number = number * 26 + (upper - 64);
        // Testing inside the loop keeps `number` small however long the run of letters is.
        if (number > kXlsxMaxColumn)
            return 0;
    }
    return number;
}

} // namespace

void XlsxRowCells::set(int column, std::string_view text)
{
    // Cells hold offsets, not pointers, so `_text` may grow freely. The text of a replaced cell
    // stays in the buffer until clear(). Views from text() do not survive a later set() that
    // reallocates.
    const std::size_t begin = _text.size();
    _text.append(text);
    const Cell cell { column, begin, text.size() };
    // Cells written in rising column order are simply appended; the search below serves a repeated
    // or out-of-order column.
    if (_cells.empty() || _cells.back().column < column) {
        _cells.push_back(cell);
        return;
    }
    // With columns 1, 3 and 5 held, setting 3 overwrites the second cell and setting 4 inserts
    // before 5.
    const auto place
        = std::lower_bound(_cells.begin(), _cells.end(), column, [](const Cell &c, int n) { return c.column < n; });
    if (place != _cells.end() && place->column == column)
        *place = cell;
    else
        _cells.insert(place, cell);
}

// Keeps references to `strings` and `onRow`, so both must outlive the scanner; a temporary
// receiver would dangle.
XlsxSheetScanner::XlsxSheetScanner(const XlsxSharedStrings &strings, qint64 keptRows, const XlsxRowCellsReceiver &onRow)
    : _strings(strings)
    , _keptRows(keptRows)
    , _onRow(onRow)
{ }

bool XlsxSheetScanner::feed(std::string_view piece)
{
    // Markup a piece cut is finished from the head of the next piece, taken a little at a time:
    // once the carry is read, the rest of the piece is scanned where it lies instead of being
    // copied behind the carry (a sheet's every piece, as pieces are cut anywhere).
    for (std::size_t head = 64; !_carry.empty() && !piece.empty() && !_given; head *= 2) {
        // Each round scans the carry again from its start. Doubling the head (64, 128, 256 bytes
        // and so on) keeps the number of rounds small for a long tag. A head can itself end inside
        // the next tag, in which case the carry stays filled and the loop goes on.
        const std::size_t size = std::min(head, piece.size());
        feedPart(piece.substr(0, size));
        piece.remove_prefix(size);
    }
    if (!piece.empty() && !_given)
        feedPart(piece);
    return !_given;
}

void XlsxSheetScanner::feedPart(std::string_view piece)
{
    Step step = Step::done;
    if (_carry.empty()) {
        const char *at = piece.data();
        const char *end = at + piece.size();
        step = scan(at, end, false);
        // Only the unread tail is copied. After a give-up the position means nothing and the carry
        // is no longer used.
        if (step != Step::giveUp)
            _carry.assign(at, end);
    } else {
        // Scanning does not touch `_carry`, so the pointers and views into it hold until the
        // erase, which must come after the scan.
        _carry.append(piece);
        const char *at = _carry.data();
        step = scan(at, _carry.data() + _carry.size(), false);
        if (step != Step::giveUp)
            _carry.erase(0, std::size_t(at - _carry.data()));
    }
    // Text is consumed as it arrives, so the carry grows only while one piece of markup stays
    // unfinished. A tag not closed within 1048576 carried bytes ends the scan.
    _given = step == Step::giveUp || _carry.size() > kCarryLimit;
}

bool XlsxSheetScanner::finish()
{
    if (_given)
        return false;
    // Call it once after the last piece. Whatever is still carried must now be complete. An empty
    // carry scans as done, but an input without a closed root element, such as an empty one, still
    // fails.
    const char *at = _carry.data();
    const Step step = scan(at, _carry.data() + _carry.size(), true);
    _given = step != Step::done || !_rootClosed || _inCdata;
    return !_given;
}

XlsxSheetScanner::Step XlsxSheetScanner::scan(const char *&at, const char *end, bool final)
{
    while (at < end) {
        Step step = Step::done;
        if (!_prologDone) {
            // The order of these tests matters: inside CDATA "<" and "&" are plain data, so that
            // state is tested before any markup.
            step = prolog(at, end, final);
        } else if (_inCdata) {
            step = cdata(at, end, final);
        } else if (_rootClosed) {
            // Only white space may follow the document's element.
            while (at < end && isXmlSpace(*at))
                ++at;
            if (at < end)
                return Step::giveUp;
        } else if (*at == '<') {
            if (at + 1 == end)
                return final ? Step::giveUp : Step::more;
            if (at[1] == '/') {
                step = endTag(at, end);
            } else if (at[1] == '!') {
                constexpr std::string_view opener = "<![CDATA[";
                // Compares as much of the opener as is there: "<![CD" waits for more, while "<!-"
                // differs at its third character and gives up without waiting.
                const std::size_t have = std::min(opener.size(), std::size_t(end - at));
                if (std::string_view(at, have) != opener.substr(0, have))
                    return Step::giveUp; // a comment or a declaration
                if (have < opener.size())
                    return final ? Step::giveUp : Step::more;
                at += opener.size();
                // Kept as a member so that a section spanning pieces continues in cdata without
                // its opener being carried along.
                _inCdata = true;
            } else if (at[1] == '?') {
                return Step::giveUp;
            } else {
                step = startTag(at, end);
            }
        } else if (*at == '&') {
            step = reference(at, end);
        } else {
            step = text(at, end, final);
        }
        // startTag, endTag and reference do not know whether input has ended; their request for
        // more is turned into a give-up here.
        if (step == Step::more && final)
            return Step::giveUp;
        if (step != Step::done)
            return step;
    }
    return Step::done;
}

XlsxSheetScanner::Step XlsxSheetScanner::prolog(const char *&at, const char *end, bool final)
{
    if (!_declarationChecked) {
        // The declaration, if any, opens the document.
        constexpr std::string_view opener = "<?xml";
        const std::size_t have = std::size_t(end - at);
        const std::size_t compared = std::min(have, opener.size());
        if (std::string_view(at, compared) == opener.substr(0, compared)) {
            // The character after "<?xml" is needed to tell the declaration from another
            // instruction such as "<?xml-stylesheet". The latter falls through to the "?" test
            // below and gives up.
            if (have <= opener.size())
                return final ? Step::giveUp : Step::more;
            if (isXmlSpace(at[opener.size()])) {
                const Step step = declaration(at, end);
                if (step != Step::done)
                    return step;
            }
        }
        // Set only once the question is settled. While the declaration is cut, the flag stays
        // false and the next call starts it again from its first byte. After any leading white
        // space a "<?xml" is no longer accepted.
        _declarationChecked = true;
    }
    while (at < end && isXmlSpace(*at))
        ++at;
    // Reached when only a declaration or white space has come so far; the prolog stays open for
    // the next piece.
    if (at == end)
        return Step::done;
    if (*at != '<')
        return Step::giveUp;
    if (at + 1 == end)
        return Step::more;
    if (at[1] == '?' || at[1] == '!' || at[1] == '/')
        return Step::giveUp;
    const Step step = startTag(at, end);
    if (step == Step::done)
        _prologDone = true;
    return step;
}

XlsxSheetScanner::Step XlsxSheetScanner::declaration(const char *&at, const char *end)
{
    // Works on its own pointer and moves `at` only after "?>", so a cut declaration is read again
    // whole. The three pseudo-attributes are taken in fixed order, the last two being optional.
    const char *p = at + 5;
    const auto spaces = [&] {
        const char *start = p;
        while (p < end && isXmlSpace(*p))
            ++p;
        return p > start;
    };
    // `name` = a quoted value that `accept` takes.
    const auto pseudoAttribute = [&](std::string_view name, const auto &accept) {
        if (std::size_t(end - p) < name.size())
            return Step::more;
        if (std::string_view(p, name.size()) != name)
            return Step::giveUp;
        p += name.size();
        spaces();
        if (p == end)
            return Step::more;
        if (*p++ != '=')
            return Step::giveUp;
        spaces();
        if (p == end)
            return Step::more;
        const char quote = *p++;
        if (quote != '"' && quote != '\'')
            return Step::giveUp;
        const char *valueStart = p;
        while (p < end && *p != quote)
            ++p;
        if (p == end)
            return Step::more;
        const std::string_view value(valueStart, std::size_t(p - valueStart));
        ++p;
        return accept(value) ? Step::done : Step::giveUp;
    };
    const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    spaces();
    Step step = pseudoAttribute("version", [](std::string_view v) { return v == "1.0"; });
    if (step != Step::done)
        return step;
    bool spaced = spaces();
    if (p == end)
        return Step::more;
    // An attribute without white space before it is not tried: in `version="1.0"encoding=` the "e"
    // then fails the "?>" test below.
    if (spaced && *p == 'e') {
        step = pseudoAttribute("encoding", [&](std::string_view v) {
            return !v.empty() && isLetter(v[0]) && std::all_of(v.begin(), v.end(), [&](char c) {
                return isLetter(c) || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
            });
        });
        if (step != Step::done)
            return step;
        spaced = spaces();
        if (p == end)
            return Step::more;
    }
    if (spaced && *p == 's') {
        step = pseudoAttribute("standalone", [](std::string_view v) { return v == "yes" || v == "no"; });
        if (step != Step::done)
            return step;
        spaces();
    }
    if (end - p < 2)
        return Step::more;
    if (p[0] != '?' || p[1] != '>')
        return Step::giveUp;
    at = p + 2;
    return Step::done;
}

XlsxSheetScanner::Step XlsxSheetScanner::startTag(const char *&at, const char *end)
{
    // The caller guarantees a byte after "<". The tag is first read to its ">" without touching
    // the open elements, rows or cells, so a cut tag can be read again from "<" without counting a
    // row twice.
    const char *p = at + 1;
    if (!isNameStart(*p) || *p == ':')
        return Step::giveUp;
    const char *nameStart = p;
    while (p < end && isNameCharacter(*p))
        ++p;
    if (p == end)
        return Step::more;
    const std::string_view name(nameStart, std::size_t(p - nameStart));
    // A null data pointer means the attribute was absent. An empty value is not null; for "r" it
    // gives column 0.
    std::string_view reference;
    std::string_view type;
    // A raw value is used where it lies; only one with a reference, tab or line end needs a
    // resolved copy.
    bool referenceRaw = true;
    bool typeRaw = true;
    bool empty = false;
    _attributeNames.clear();
    for (;;) {
        const char *spaceStart = p;
        while (p < end && isXmlSpace(*p))
            ++p;
        if (p == end)
            return Step::more;
        if (*p == '>') {
            ++p;
            break;
        }
        if (*p == '/') {
            if (p + 1 == end)
                return Step::more;
            if (p[1] != '>')
                return Step::giveUp;
            p += 2;
            empty = true;
            break;
        }
        // White space is required before each attribute, so `r="A1"t="s"` gives up.
        if (p == spaceStart || !isNameStart(*p) || *p == ':')
            return Step::giveUp;
        const char *attributeStart = p;
        while (p < end && isNameCharacter(*p))
            ++p;
        if (p == end)
            return Step::more;
        const std::string_view attribute(attributeStart, std::size_t(p - attributeStart));
        while (p < end && isXmlSpace(*p))
            ++p;
        if (p == end)
            return Step::more;
        if (*p++ != '=')
            return Step::giveUp;
        while (p < end && isXmlSpace(*p))
            ++p;
        if (p == end)
            return Step::more;
        const char quote = *p++;
        if (quote != '"' && quote != '\'')
            return Step::giveUp;
        const char *valueStart = p;
        bool raw = true; // no reference, tab or line end to resolve
        while (p < end && *p != quote) {
            if (*p == '<')
                return Step::giveUp;
            if (*p == '&') {
                // Here the reference is only validated and stepped over. Its character is worked
                // out later by attributeValue, and only for "r" and "t".
                char32_t code = 0;
                const Reference read = readReference(p, end, code);
                if (read == Reference::bad)
                    return Step::giveUp;
                if (read == Reference::cut)
                    return Step::more;
                raw = false;
                continue;
            }
            const int length = characterLength(p, end);
            if (length == 0)
                return Step::giveUp;
            if (length < 0)
                return Step::more;
            raw = raw && *p != '\t' && *p != '\n' && *p != '\r';
            p += length;
        }
        if (p == end)
            return Step::more;
        const std::string_view value(valueStart, std::size_t(p - valueStart));
        ++p;
        // The names are views into the input, compared one by one; the limit below bounds this
        // quadratic search.
        for (const std::string_view seen : _attributeNames) {
            if (seen == attribute)
                return Step::giveUp; // the parser refuses a repeated attribute
        }
        if (_attributeNames.size() >= std::size_t(kOfficeXmlAttributeLimit))
            return Step::giveUp;
        _attributeNames.push_back(attribute);
        if (attribute == "r") {
            reference = value;
            referenceRaw = raw;
        } else if (attribute == "t") {
            type = value;
            typeRaw = raw;
        }
    }
    // The tag is whole: what it means is worked out now.
    if (_frames.size() >= kOfficeXmlMaxDepth)
        return Step::giveUp;
    const Role parent = _frames.empty() ? Role::other : _frames.back().role;
    Role role = Role::other;
    if (name == "row") {
        // One `_rowNumber`, `_row` and `_inRow` serve the open row, so a row within a row cannot
        // be represented.
        if (_inRow)
            return Step::giveUp; // rows in rows
        _inRow = true;
        _rowNumber = ++_rowElements;
        // With `keptRows` 2, rows 1 and 2 are kept and row 3 is only counted: its cells do not
        // find a kept row as parent, so `_inCell` stays false and keepText drops their text.
        role = _rowElements > _keptRows ? Role::countedRow : Role::keptRow;
        if (role == Role::keptRow) {
            _row.clear();
            _held = 0;
        }
    } else if (name == "c") {
        // Only a "c" directly inside a kept row becomes a cell. One nested in another cell has the
        // wrong parent, so cells never overlap and one set of cell members is enough.
        if (parent == Role::keptRow && reference.data()) {
            const std::string resolvedReference = referenceRaw ? std::string() : attributeValue(reference);
            const int column = columnOfReference(referenceRaw ? reference : std::string_view(resolvedReference));
            if (column < 0)
                return Step::giveUp;
            // Column 0 leaves the role at `other`: the cell is skipped and its markup is still
            // checked.
            if (column > 0) {
                role = Role::cell;
                const std::string resolvedType = typeRaw ? std::string() : attributeValue(type);
                const std::string_view cellType = typeRaw ? type : std::string_view(resolvedType);
                // Everything the previous cell left behind is reset here, since the buffers are
                // reused from cell to cell.
                _inCell = true;
                _cellColumn = column;
                _cellType = cellType == "s"   ? CellType::sharedString
                    : cellType == "inlineStr" ? CellType::inlineString
                                              : CellType::plain;
                _valueSeen = false;
                _inValue = false;
                _runs = 0;
                _raw.clear();
                _runText.clear();
            }
        }
    } else if (name == "v") {
        // A second "v" takes the role `other`, so its text is not kept.
        if (parent == Role::cell && !_valueSeen) {
            _valueSeen = true;
            _inValue = true;
            role = Role::value;
        }
    } else if (name == "t") {
        // Tested against the open cell, not the parent, so a "t" counts at any depth below it.
        if (_inCell && _cellType == CellType::inlineString) {
            if (_runs > 0)
                return Step::giveUp; // runs in runs
            ++_runs;
            role = Role::run;
        }
    }
    // The frame records where the name will start, so it must be built before the append. With
    // "worksheet" open, a "sheetData" gets begin 9 and size 9.
    _frames.push_back(Frame { _names.size(), name.size(), role });
    _names.append(name);
    at = p;
    // An empty tag runs through the same closing step as an end tag, so a kept `<row/>` is still
    // handed over, with no cells.
    if (empty)
        endElement();
    return Step::done;
}

XlsxSheetScanner::Step XlsxSheetScanner::endTag(const char *&at, const char *end)
{
    const char *p = at + 2;
    if (p == end)
        return Step::more;
    if (!isNameStart(*p))
        return Step::giveUp;
    const char *nameStart = p;
    while (p < end && isNameCharacter(*p))
        ++p;
    // A name that reaches the end of the input may be incomplete; the end test below returns
    // before it is compared.
    const std::string_view name(nameStart, std::size_t(p - nameStart));
    while (p < end && isXmlSpace(*p))
        ++p;
    if (p == end)
        return Step::more;
    if (*p != '>' || _frames.empty())
        return Step::giveUp;
    const Frame &open = _frames.back();
    if (std::string_view(_names).substr(open.nameBegin, open.nameSize) != name)
        return Step::giveUp;
    at = p + 1;
    endElement();
    return Step::done;
}

void XlsxSheetScanner::endElement()
{
    // Copied because the pop destroys the frame. Cutting `_names` back to its start restores the
    // state from before the element opened.
    const Frame frame = _frames.back();
    _frames.pop_back();
    _names.resize(frame.nameBegin);
    switch (frame.role) {
    case Role::other:
        break;
    case Role::value:
        _inValue = false;
        break;
    case Role::run:
        --_runs;
        break;
    case Role::cell:
        finishCell();
        break;
    case Role::keptRow:
        _inRow = false;
        // All cells are finished by now. The receiver gets the one `_row` that the next kept row
        // clears and refills, so it must copy whatever it wants to keep.
        _onRow(_rowNumber, _row);
        break;
    case Role::countedRow:
        _inRow = false;
        break;
    }
    if (_frames.empty())
        _rootClosed = true;
}

void XlsxSheetScanner::finishCell()
{
    // Each cell with a usable column gets an entry, even when it has no value; its text is then
    // empty.
    _inCell = false;
    if (_cellType == CellType::sharedString) {
        qint64 index = -1;
        // Up to 18 digits always fit a qint64, so the plain loop needs no overflow test. An empty
        // or longer value goes to the conversion below.
        const bool digits = !_raw.empty() && _raw.size() <= 18
            && std::all_of(_raw.begin(), _raw.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (digits) {
            index = 0;
            for (const char c : _raw)
                index = index * 10 + (c - '0');
        } else {
            // Signs, white space and the like, read as the parser's walk reads them.
            bool ok = false;
            index = QString::fromUtf8(_raw.data(), qsizetype(_raw.size())).toLongLong(&ok);
            if (!ok)
                index = -1;
        }
        // A number that is unreadable, negative or past the table gives an empty text, not a
        // give-up.
        _row.set(_cellColumn, index >= 0 && index < _strings.size() ? _strings.view(qsizetype(index)) : "");
    } else if (_cellType == CellType::inlineString) {
        _row.set(_cellColumn, _runText);
    } else {
        _row.set(_cellColumn, _raw);
    }
}

// `lines` says whether the text contains a literal CR that has to be converted; plain text is
// appended directly.
bool XlsxSheetScanner::keepText(std::string_view text, bool lines)
{
    if (!_inCell)
        return true;
    const auto keep = [&](std::string &into) {
        const std::size_t before = into.size();
        if (lines)
            appendLines(into, text);
        else
            into.append(text);
        // Counts the converted size: "a\r\nb" adds 3. In an inline cell a "t" inside the "v" puts
        // its text in both buffers and counts it twice.
        _held += into.size() - before;
    };
    if (_inValue)
        keep(_raw);
    if (_runs > 0)
        keep(_runText);
    // `_held` restarts with each kept row, so the limit applies to a row, not the sheet. Shared
    // strings set into cells and copies of replaced cells are outside or inside it by how they
    // arrived: only text read here counts.
    return _held <= kXlsxHeldTextLimit;
}

XlsxSheetScanner::Step XlsxSheetScanner::reference(const char *&at, const char *end)
{
    char32_t code = 0;
    const Reference read = readReference(at, end, code);
    if (read == Reference::bad)
        return Step::giveUp;
    if (read == Reference::cut)
        return Step::more;
    if (!_inCell)
        return Step::done;
    std::string character;
    appendUtf8(character, code);
    // `lines` is false because a CR written as "&#13;" is a real character and must not become LF.
    return keepText(character, false) ? Step::done : Step::giveUp;
}

XlsxSheetScanner::Step XlsxSheetScanner::text(const char *&at, const char *end, bool final)
{
    const char *p = at;
    bool lines = false;
    bool whole = false;
    while (p < end) {
        const char c = *p;
        if (c == '<' || c == '&') {
            whole = true;
            break;
        }
        if (quint8(c) < 0x80) {
            if (c == ']') {
                // With fewer than three bytes left, "]" might begin "]]>". It stays in the carry,
                // so "ab]" followed by "]>" is still refused.
                if (end - p < 3)
                    break;
                if (p[1] == ']' && p[2] == '>')
                    return Step::giveUp; // not allowed in text
            } else if (quint8(c) < 0x20) {
                if (c == '\r')
                    lines = true;
                else if (c != '\t' && c != '\n')
                    return Step::giveUp;
            }
            ++p;
            continue;
        }
        const int length = characterLength(p, end);
        if (length == 0)
            return Step::giveUp;
        // The cut character stays unread and heads the carry.
        if (length < 0)
            break;
        p += length;
    }
    if (!whole) {
        if (final)
            return Step::giveUp;
        // The text so far, less what the next piece may still change: a "]" that may start
        // "]]>" and a CR that may start CR LF.
        while (p > at && (p[-1] == ']' || p[-1] == '\r'))
            --p;
    }
    const std::string_view run(at, std::size_t(p - at));
    // `at` moves past the accepted text even when more is asked for, so that text is kept once and
    // never scanned again. A CR right before "<" or "&" is not held back, since no LF can follow
    // it.
    at = p;
    if (!keepText(run, lines))
        return Step::giveUp;
    return whole ? Step::done : Step::more;
}

XlsxSheetScanner::Step XlsxSheetScanner::cdata(const char *&at, const char *end, bool final)
{
    const char *p = at;
    bool lines = false;
    bool closed = false;
    while (p < end) {
        const char c = *p;
        if (c == ']') {
            if (end - p < 3)
                break;
            if (p[1] == ']' && p[2] == '>') {
                closed = true;
                break;
            }
            ++p;
            continue;
        }
        // Also refuses control characters, so CDATA is held to the same characters as text; "<"
        // and "&" pass as data.
        const int length = characterLength(p, end);
        if (length == 0)
            return Step::giveUp;
        if (length < 0)
            break;
        lines = lines || c == '\r';
        p += length;
    }
    if (!closed) {
        if (final)
            return Step::giveUp;
        // A "]" may start the closing "]]>" and a CR may start CR LF. Passing the CR on now would
        // turn it and the LF of the next piece into two line ends.
        while (p > at && (p[-1] == ']' || p[-1] == '\r'))
            --p;
    }
    const std::string_view run(at, std::size_t(p - at));
    at = closed ? p + 3 : p;
    if (!keepText(run, lines))
        return Step::giveUp;
    if (!closed)
        return Step::more;
    // Until the close is found the flag stays set, so the next bytes come straight back to this
    // method.
    _inCdata = false;
    return Step::done;
}

} // namespace tarvello

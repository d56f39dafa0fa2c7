/*
 * Joins several PDFs into one by copying their objects as bytes, without decoding any stream. Each
 * part is first read through its cross-reference table into a list of object positions; the
 * objects then get new numbers, and each is written with the references in its dictionary
 * renumbered to match. The first part supplies the header, catalog, page tree, information and
 * metadata, and its page tree is rewritten to list the pages of all parts. A new cross-reference
 * table is built from the offsets noted while writing. A part that cannot be read as expected
 * makes the whole join return an empty array.
 */
#include "common/documents/pdf_parts.h"

#include <QHash>
#include <QList>

#include <algorithm>
#include <optional>

namespace zerya::documents {

namespace {

bool pdfPartsSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool pdfPartsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A character that ends a name or a number.
bool pdfPartsDelimiter(char c)
{
    return pdfPartsSpace(c) || c == '/' || c == '[' || c == ']' || c == '<' || c == '>' || c == '(' || c == ')';
}

struct PdfPartsObject {
    int number = 0;
    qsizetype begin = 0; // at "n 0 obj"
    // Only the bytes before this are renumbered; those from here to `end` are copied as they are.
    qsizetype head = 0;  // the end of its dictionary: its stream, if any, follows
    qsizetype end = 0;   // the next object, or the cross-reference table
};

struct PdfPartsFile {
    QByteArray bytes;
    std::vector<PdfPartsObject> objects; // in file order
    // In these four fields 0 stands for none: object number 0 is the head of a PDF's free list,
    // not a real object.
    int root = 0;
    int info = 0;
    int pages = 0;
    int metadata = 0;
    QList<int> kids;

    // The one object that every later part shares with the first.
    bool shared(int number) const
    {
        return number == root || number == info || number == pages || (metadata != 0 && number == metadata);
    }
    // Null when the number is not in the table. The pointer goes into `objects`, so it holds only
    // while that vector is neither resized nor sorted.
    const PdfPartsObject* object(int number) const
    {
        for (const auto& o : objects) {
            if (o.number == number)
                return &o;
        }
        return nullptr;
    }
};

// The number at `at` (spaces skipped); -1: none. `at` moves past it.
qint64 pdfPartsNumber(const QByteArray& text, qsizetype& at, qsizetype end)
{
    // The spaces stay skipped even when the result is -1. A sign is not a digit, so "-5" gives -1
    // as well.
    while (at < end && pdfPartsSpace(text[at]))
        ++at;
    if (at >= end || !pdfPartsDigit(text[at]))
        return -1;
    qint64 n = 0;
    while (at < end && pdfPartsDigit(text[at]))
        n = n * 10 + (text[at++] - '0');
    return n;
}

// The object number `key` refers to ("/Root 3 0 R": 3) within [from, to); 0: none.
int pdfPartsRef(const QByteArray& text, const char* key, qsizetype from, qsizetype to)
{
    const qsizetype at = text.indexOf(key, from);
    if (at < 0 || at >= to)
        return 0;
    qsizetype i = at + qsizetype(qstrlen(key));
    const qint64 n = pdfPartsNumber(text, i, to);
    // A key followed by something other than a number, such as an inline dictionary, also gives 0.
    return n > 0 ? int(n) : 0;
}

// Where an object's dictionary ends: at the "stream" that follows a ">>".
qsizetype pdfPartsHeadEnd(const QByteArray& bytes, qsizetype begin, qsizetype end)
{
    // The word alone is not enough: "endstream" contains it too, but there the character before is
    // a "d" and the search goes on. An object without a stream counts as dictionary up to its end.
    for (qsizetype at = bytes.indexOf("stream", begin); at >= 0 && at < end; at = bytes.indexOf("stream", at + 1)) {
        qsizetype j = at - 1;
        while (j > begin && pdfPartsSpace(bytes[j]))
            --j;
        if (j > begin && bytes[j] == '>' && bytes[j - 1] == '>')
            return at;
    }
    return end;
}

std::optional<PdfPartsFile> pdfPartsRead(const QByteArray& bytes)
{
    PdfPartsFile file;
    file.bytes = bytes;
    const qsizetype startxref = bytes.lastIndexOf("startxref");
    if (startxref < 0)
        return std::nullopt;
    qsizetype at = startxref + 9;
    const qint64 xref = pdfPartsNumber(bytes, at, bytes.size());
    // The offset has to lead to a plain-text table. A file whose cross-reference is itself a
    // stream object has "n g obj" there and is refused.
    if (xref <= 0 || xref >= bytes.size() || !bytes.mid(xref, 4).startsWith("xref"))
        return std::nullopt;
    at = xref + 4;
    const qint64 first = pdfPartsNumber(bytes, at, bytes.size());
    const qint64 count = pdfPartsNumber(bytes, at, bytes.size());
    if (first < 0 || count <= 0)
        return std::nullopt;
    // An entry reads "0000000015 00000 n": offset, generation, kind. Its object number is not
    // written but follows from its place, `first + k`.
    for (qint64 k = 0; k < count; ++k) {
        const qint64 offset = pdfPartsNumber(bytes, at, bytes.size());
        const qint64 generation = pdfPartsNumber(bytes, at, bytes.size());
        while (at < bytes.size() && pdfPartsSpace(bytes[at]))
            ++at;
        if (offset < 0 || generation < 0 || at >= bytes.size())
            return std::nullopt;
        const char kind = bytes[at++];
        if (kind == 'n' && offset > 0 && offset < xref)
            file.objects.push_back({int(first + k), offset, 0, 0});
        else if (kind != 'f' && kind != 'n')
            return std::nullopt;
    }
    const qsizetype trailer = bytes.indexOf("trailer", at);
    if (trailer < 0 || trailer > startxref)
        return std::nullopt;
    file.root = pdfPartsRef(bytes, "/Root", trailer, startxref);
    file.info = pdfPartsRef(bytes, "/Info", trailer, startxref);

    // The table is ordered by number, not by position, and an object's end is known only from
    // where the next one begins. With objects at 15 and 80 and the table at 200, the ends are 80
    // and 200.
    std::sort(file.objects.begin(), file.objects.end(),
              [](const PdfPartsObject& a, const PdfPartsObject& b) { return a.begin < b.begin; });
    for (size_t i = 0; i < file.objects.size(); ++i) {
        auto& o = file.objects[i];
        o.end = i + 1 < file.objects.size() ? file.objects[i + 1].begin : qsizetype(xref);
        qsizetype p = o.begin;
        // The two calls share `p` and run left to right, so the first reads the object number and
        // the second the generation. Two entries with the same offset fail here too, since the
        // first of them would be empty.
        if (pdfPartsNumber(bytes, p, o.end) != o.number || pdfPartsNumber(bytes, p, o.end) < 0)
            return std::nullopt;
        while (p < o.end && pdfPartsSpace(bytes[p]))
            ++p;
        if (bytes.mid(p, 3) != "obj")
            return std::nullopt;
        o.head = pdfPartsHeadEnd(bytes, o.begin, o.end);
    }
    const PdfPartsObject* root = file.object(file.root);
    if (!root)
        return std::nullopt;
    file.pages = pdfPartsRef(bytes, "/Pages", root->begin, root->head);
    file.metadata = pdfPartsRef(bytes, "/Metadata", root->begin, root->head);
    const PdfPartsObject* pages = file.object(file.pages);
    if (!pages)
        return std::nullopt;
    const qsizetype kids = bytes.indexOf("/Kids", pages->begin);
    const qsizetype open = kids < 0 ? -1 : bytes.indexOf('[', kids);
    const qsizetype close = open < 0 ? -1 : bytes.indexOf(']', open);
    if (kids < 0 || open < 0 || close < 0 || close > pages->head)
        return std::nullopt;
    // "[4 0 R 9 0 R]" gives 4 and 9. Each kid is later counted as one page, so the tree is taken
    // to be flat.
    for (qsizetype p = open + 1; p < close;) {
        const qint64 number = pdfPartsNumber(bytes, p, close);
        const qint64 generation = pdfPartsNumber(bytes, p, close);
        while (p < close && pdfPartsSpace(bytes[p]))
            ++p;
        if (number <= 0 || generation < 0 || p >= close || bytes[p] != 'R')
            break;
        ++p;
        file.kids << int(number);
    }
    if (file.kids.isEmpty())
        return std::nullopt;
    return file;
}

// A dictionary's text with every "n g R" and "n g obj" renumbered, and, when
// `tagShift` is not 0, the six-letter tags of font subsets ("/ABCDEF+Name")
// moved by it so that two parts' subsets never share a name. False: a
// reference to an object that is not kept.
bool pdfPartsRenumber(QByteArray& out, const QByteArray& text, qsizetype from, qsizetype to,
                      const QHash<int, int>& numbers, int tagShift)
{
    qsizetype i = from;
    while (i < to) {
        const char c = text[i];
        if (tagShift != 0 && c == '/' && i + 7 < to && text[i + 7] == '+') {
            bool tag = true;
            for (int k = 1; k <= 6; ++k)
                tag = tag && text[i + k] >= 'A' && text[i + k] <= 'Z';
            if (tag) {
                qint64 value = 0;
                // The tag is read as a base-26 number whose first letter weighs least. A shift of
                // 26^4 therefore moves the fifth letter: "AAAAAA" becomes "AAAABA".
                for (int k = 6; k >= 1; --k)
                    value = value * 26 + (text[i + k] - 'A');
                value = (value + tagShift) % (26LL * 26 * 26 * 26 * 26 * 26);
                out += '/';
                for (int k = 0; k < 6; ++k) {
                    out += char('A' + value % 26);
                    value /= 26;
                }
                // Stops at the "+", which is then copied with the rest of the name.
                i += 7;
                continue;
            }
        }
        // A digit inside a name or after a decimal point, as in "/F12" or "1.5", does not start a
        // number that could be a reference.
        const bool starts = pdfPartsDigit(c) && (i == from || pdfPartsDelimiter(text[i - 1]));
        if (starts) {
            qsizetype p = i;
            const qint64 number = pdfPartsNumber(text, p, to);
            const qsizetype afterNumber = p;
            const bool spaced = p < to && pdfPartsSpace(text[p]);
            const qint64 generation = spaced ? pdfPartsNumber(text, p, to) : -1;
            while (p < to && pdfPartsSpace(text[p]))
                ++p;
            const bool ref = generation >= 0 && p < to && text[p] == 'R' && (p + 1 >= to || pdfPartsDelimiter(text[p + 1]));
            const bool obj = generation >= 0 && p + 2 < to && text.mid(p, 3) == "obj";
            if (ref || obj) {
                const auto it = numbers.constFind(int(number));
                if (it == numbers.constEnd())
                    return false;
                // With 12 mapped to 40, "12 0 R" is written as "40", then " 0 " is copied
                // unchanged and the loop resumes at the "R".
                out += QByteArray::number(*it);
                out.append(text.constData() + afterNumber, p - afterNumber);
                i = p;
                continue;
            }
            // Only the first number is passed over, as the second may itself begin a reference: in
            // "[0 12 0 R]" the 0 is copied, then "12 0 R" is found.
            out.append(text.constData() + i, afterNumber - i);
            i = afterNumber;
            continue;
        }
        out += c;
        ++i;
    }
    return true;
}

} // namespace

// Empty for no parts and for parts that cannot be joined. A single part is returned as it is,
// without being read.
QByteArray joinPdfParts(const std::vector<QByteArray>& parts)
{
    if (parts.empty())
        return {};
    if (parts.size() == 1)
        return parts.front();
    std::vector<PdfPartsFile> files;
    for (const QByteArray& bytes : parts) {
        auto file = pdfPartsRead(bytes);
        if (!file)
            return {};
        files.push_back(std::move(*file));
    }

    // New numbers in the order the objects are written; a later part's
    // catalog, page tree, information and metadata are the first part's.
    std::vector<QHash<int, int>> numbers(files.size());
    // Starts at 1 because entry 0 of the table is the free one, and ends one past the highest
    // number, which is what /Size needs.
    int next = 1;
    for (size_t k = 0; k < files.size(); ++k) {
        for (const auto& o : files[k].objects) {
            if (k == 0 || !files[k].shared(o.number))
                numbers[k].insert(o.number, next++);
        }
    }
    const PdfPartsFile& main = files.front();
    for (size_t k = 1; k < files.size(); ++k) {
        const PdfPartsFile& part = files[k];
        // Lets a later part's pages keep a valid /Parent: their reference to their own page tree
        // now leads to the first part's.
        for (const auto& [mine, theirs] : {std::pair{part.root, main.root}, std::pair{part.info, main.info},
                                           std::pair{part.pages, main.pages}, std::pair{part.metadata, main.metadata}}) {
            if (mine != 0 && theirs != 0)
                numbers[k].insert(mine, numbers[0].value(theirs));
        }
    }
    QByteArray kids;
    qsizetype pageCount = 0;
    for (size_t k = 0; k < files.size(); ++k) {
        for (int kid : files[k].kids) {
            if (!numbers[k].contains(kid))
                return {};
            kids += QByteArray::number(numbers[k].value(kid)) + " 0 R\n";
            ++pageCount;
        }
    }

    QByteArray out;
    qsizetype total = 0;
    for (const auto& file : files)
        total += file.bytes.size();
    out.reserve(total);
    // Everything before the first object, which is the PDF version line and what follows it.
    out += main.bytes.left(main.objects.front().begin);
    std::vector<qsizetype> offsets(size_t(next), 0);
    for (size_t k = 0; k < files.size(); ++k) {
        const PdfPartsFile& file = files[k];
        // Gives each part its own band of 456976 tag values, so tags that start below that number
        // cannot meet those of the next part.
        const int tagShift = int(k) * 26 * 26 * 26 * 26;
        for (const auto& o : file.objects) {
            // The same test as where the numbers were handed out. The two have to agree, or a
            // number would be left in the table with offset 0.
            if (k > 0 && file.shared(o.number))
                continue;
            // Noted before anything of the object is written, since the table has to point at its
            // "n g obj".
            offsets[size_t(numbers[k].value(o.number))] = out.size();
            if (k == 0 && o.number == main.pages) {
                // The page tree lists every part's pages.
                const qsizetype open = file.bytes.indexOf('[', file.bytes.indexOf("/Kids", o.begin));
                const qsizetype close = file.bytes.indexOf(']', open);
                if (!pdfPartsRenumber(out, file.bytes, o.begin, open + 1, numbers[k], 0))
                    return {};
                // The first part's own kids are in this list already, so its old ones, between the
                // brackets, are not copied.
                out += '\n' + kids;
                const qsizetype count = file.bytes.indexOf("/Count", close);
                if (count < 0 || count > o.head) {
                    out.append(file.bytes.constData() + close, o.end - close);
                    continue;
                }
                out.append(file.bytes.constData() + close, count - close);
                out += "/Count " + QByteArray::number(pageCount);
                qsizetype p = count + 6;
                // Called only to move `p` past the old count: with parts of 3 and 2 pages, "/Count
                // 3" becomes "/Count 5".
                pdfPartsNumber(file.bytes, p, o.head);
                if (!pdfPartsRenumber(out, file.bytes, p, o.head, numbers[k], 0))
                    return {};
                out.append(file.bytes.constData() + o.head, o.end - o.head);
                continue;
            }
            if (!pdfPartsRenumber(out, file.bytes, o.begin, o.head, numbers[k], k > 0 ? tagShift : 0))
                return {};
            // Stream data is not searched for references, as its bytes could look like one by
            // chance. Being unchanged, it also still fits its /Length.
            out.append(file.bytes.constData() + o.head, o.end - o.head);
        }
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(next) + "\n0000000000 65535 f \n";
    // Entries have a fixed width of 20 bytes, which readers rely on to find one by its number; the
    // space before the line break is part of it. Offset 1234 becomes "0000001234 00000 n ".
    for (int n = 1; n < next; ++n)
        out += QByteArray::number(offsets[size_t(n)]).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<<\n/Size " + QByteArray::number(next) + "\n";
    if (main.info != 0)
        out += "/Info " + QByteArray::number(numbers[0].value(main.info)) + " 0 R\n";
    out += "/Root " + QByteArray::number(numbers[0].value(main.root)) + " 0 R\n>>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

} // namespace zerya::documents

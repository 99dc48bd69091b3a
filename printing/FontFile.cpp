/*
 * Finds the file behind a QRawFont through fontconfig and opens it with HarfBuzz, so that a PDF
 * writer can read its metrics and embed a subset of it. `of` builds a key from the family, the
 * style and the raw 'head' table. Under one mutex it either returns the cached answer or scans
 * every fontconfig file of that family, taking the first face whose 'head' bytes match exactly and
 * that has glyphs and a 'glyf' table. Whole-file blobs are cached by path and never released,
 * while each FontFile owns its own face and font through Handles. `width` and `descriptor` report
 * metrics in thousandths of the em, and `subset` returns a trimmed TrueType file together with the
 * new glyph numbers.
 */
#include "printing/FontFile.h"

#include <QHash>
#include <QMutex>
#include <QRawFont>
#include <QtEndian>

#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include <cmath>

namespace velmora::printing {

struct FontFile::Handles
{
    hb_face_t* face = nullptr;
    hb_font_t* font = nullptr;
    ~Handles()
    {
        hb_font_destroy(font);
        hb_face_destroy(face);
    }
};

namespace {

// Copies the table's bytes out so that the blob can be released at once. A table the face lacks
// comes back as an empty array.
QByteArray table(hb_face_t* face, hb_tag_t tag)
{
    hb_blob_t* blob = hb_face_reference_table(face, tag);
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    QByteArray bytes(data, qsizetype(length));
    hb_blob_destroy(blob);
    return bytes;
}

// Reads a big-endian value, giving 0 when the value would run past the end. A short or missing
// table therefore reads as zeros: for example, at<quint16>(head, 44) needs at least 46 bytes.
template <typename T> T at(const QByteArray& bytes, qsizetype offset)
{
    if (offset < 0 || offset + qsizetype(sizeof(T)) > bytes.size())
        return T(0);
    return qFromBigEndian<T>(bytes.constData() + offset);
}

// A PostScript name as a PDF name takes it: printable ASCII without delimiters.
QByteArray cleanName(const QByteArray& name)
{
    // Keeps only bytes 33 to 126 that are not delimiters. `char` is compared as signed here, so
    // bytes of 128 and above are dropped. For example, "Noto Sans(Bold)" becomes "NotoSansBold",
    // and a name with nothing left becomes "Font".
    QByteArray out;
    for (char c : name)
        if (c > 32 && c < 127 && !QByteArrayView("()<>[]{}/%#").contains(c))
            out += c;
    return out.isEmpty() ? QByteArray("Font") : out.left(100);
}

// byFont also stores nullptr for fonts that were not found, so a failed search is not repeated.
// blobs is keyed by path, so the faces of one collection file share a single blob.
struct Cache
{
    QMutex mutex;
    QHash<QByteArray, std::shared_ptr<const FontFile>> byFont;
    QHash<QByteArray, hb_blob_t*> blobs; // whole files, kept for the process's life
};

Cache& cache()
{
    static Cache c;
    return c;
}

} // namespace

FontFile::FontFile(std::unique_ptr<Handles> handles) : m_handles(std::move(handles))
{
    m_unitsPerEm = int(hb_face_get_upem(m_handles->face));
    // A fallback of 1000 keeps the later divisions by units per em from dividing by zero.
    if (m_unitsPerEm <= 0)
        m_unitsPerEm = 1000;
    char name[128];
    unsigned size = sizeof name;
    // Returns the name's full length and sets `size` to what was written. The minimum therefore
    // cuts a name longer than the buffer, and a missing name gives 0, which cleanName turns into
    // "Font".
    const unsigned length =
        hb_ot_name_get_utf8(m_handles->face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &size, name);
    m_postScriptName = cleanName(QByteArray(name, qsizetype(std::min(length, size))));
}

FontFile::~FontFile() = default;

std::shared_ptr<const FontFile> FontFile::of(const QRawFont& font)
{
    if (!font.isValid())
        return nullptr;
    const QByteArray head = font.fontTable("head");
    // A complete 'head' table is 54 bytes long. Anything shorter cannot be compared against the
    // files.
    if (head.size() < 54)
        return nullptr;
    const QByteArray family = font.familyName().toUtf8();
    // The whole 'head' table is part of the key, so fonts of the same family and style but from
    // different files get separate entries.
    const QByteArray key = family + '\n' + font.styleName().toUtf8() + '\n' + head;
    Cache& c = cache();
    // The lock is held through the whole search, so two callers asking for the same font do not
    // both open its file.
    QMutexLocker lock(&c.mutex);
    if (auto it = c.byFont.constFind(key); it != c.byFont.cend())
        return *it;

    std::shared_ptr<const FontFile> found;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.constData()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    for (int i = 0; set && i < set->nfont && !found; ++i) {
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
            continue;
        FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
        const QByteArray path(reinterpret_cast<const char*>(file));
        // A new path inserts a null slot. If opening the file fails, the slot stays null and the
        // file is tried again on a later search.
        hb_blob_t*& blob = c.blobs[path];
        if (!blob)
            blob = hb_blob_create_from_file_or_fail(path.constData());
        if (!blob)
            continue;
        auto handles = std::make_unique<Handles>();
        // `index` picks the face inside a collection file. The search stops at the first accepted
        // face because the loop tests `found`.
        handles->face = hb_face_create(blob, unsigned(index));
        // The very font the painter measured, drawn with TrueType outlines a PDF embeds as they are.
        if (table(handles->face, HB_TAG('h', 'e', 'a', 'd')) != head ||
            !hb_face_get_glyph_count(handles->face) ||
            table(handles->face, HB_TAG('g', 'l', 'y', 'f')).isEmpty())
            continue;
        handles->font = hb_font_create(handles->face);
        found.reset(new FontFile(std::move(handles)));
    }
    if (set)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    // A null `found` is cached too.
    c.byFont.insert(key, found);
    return found;
}

double FontFile::width(unsigned glyph) const
{
    // For example, an advance of 1229 units in a 2048-unit em gives 1229 * 1000 / 2048 ≈ 600.1.
    return hb_font_get_glyph_h_advance(m_handles->font, glyph) * 1000.0 / m_unitsPerEm;
}

FontFile::Descriptor FontFile::descriptor() const
{
    Descriptor d;
    auto scaled = [this](double units) { return int(std::lround(units * 1000.0 / m_unitsPerEm)); };
    hb_font_extents_t extents{};
    hb_font_get_h_extents(m_handles->font, &extents);
    d.ascent = scaled(extents.ascender);
    d.descent = scaled(extents.descender);
    hb_position_t cap = 0;
    d.capHeight = hb_ot_metrics_get_position(m_handles->font, HB_OT_METRICS_TAG_CAP_HEIGHT, &cap) && cap > 0
                      ? scaled(cap)
                      : d.ascent;
    const QByteArray head = table(m_handles->face, HB_TAG('h', 'e', 'a', 'd'));
    // The 'head' table holds xMin, yMin, xMax and yMax as signed 16-bit values from byte 36. Byte
    // 44 holds macStyle, where bit 0 means bold and bit 1 means italic.
    for (int i = 0; i < 4; ++i)
        d.bbox[i] = scaled(at<qint16>(head, 36 + 2 * i));
    d.bold = at<quint16>(head, 44) & 1;
    d.italic = at<quint16>(head, 44) & 2;
    const QByteArray post = table(m_handles->face, HB_TAG('p', 'o', 's', 't'));
    // italicAngle is a 16.16 fixed-point number, so a raw value of -786432 gives -12.0 degrees.
    d.italicAngle = at<qint32>(post, 4) / 65536.0;
    d.fixedPitch = at<quint32>(post, 12) != 0;
    // IBM family classes 1 to 5 and 7 are the serif ones.
    const QByteArray os2 = table(m_handles->face, HB_TAG('O', 'S', '/', '2'));
    // usWeightClass is read only when the OS/2 table is long enough. Otherwise the weight stays at
    // 400.
    if (os2.size() >= 6)
        d.weight = at<quint16>(os2, 4);
    // The class is the high byte of sFamilyClass. A missing OS/2 table reads as class 0, which is
    // not serif.
    const int familyClass = at<qint16>(os2, 30) >> 8;
    d.serif = (familyClass >= 1 && familyClass <= 5) || familyClass == 7;
    return d;
}

QByteArray FontFile::subset(const std::vector<unsigned>& glyphs, std::vector<unsigned>* newIds) const
{
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    if (!input)
        return {};
    hb_set_t* keep = hb_subset_input_glyph_set(input);
    // Glyph 0 is always kept, and NOTDEF_OUTLINE keeps its outline, so that glyph still draws
    // something.
    hb_set_add(keep, 0);
    for (unsigned g : glyphs)
        hb_set_add(keep, g);
    // The PDF places every glyph itself: shaping tables are dead weight in the file.
    hb_set_t* drop = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (hb_tag_t tag : {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
                         HB_TAG('k', 'e', 'r', 'n'), HB_TAG('J', 'S', 'T', 'F'), HB_TAG('B', 'A', 'S', 'E'),
                         HB_TAG('D', 'S', 'I', 'G'), HB_TAG('m', 'o', 'r', 'x')})
        hb_set_add(drop, tag);
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_NOTDEF_OUTLINE);

    QByteArray bytes;
    if (hb_subset_plan_t* plan = hb_subset_plan_create_or_fail(m_handles->face, input)) {
        if (hb_face_t* result = hb_subset_plan_execute_or_fail(plan)) {
            const hb_map_t* mapping = hb_subset_plan_old_to_new_glyph_mapping(plan);
            // `newIds` must not be null. It is cleared only once the plan has run, so when the
            // subsetter fails it keeps its earlier contents.
            newIds->clear();
            bool complete = true;
            for (unsigned g : glyphs) {
                const hb_codepoint_t n = hb_map_get(mapping, g);
                // If any requested glyph has no new number, `bytes` stays empty and the caller
                // sees a failure, even though `newIds` was filled with zeros for those glyphs.
                complete = complete && n != HB_MAP_VALUE_INVALID;
                newIds->push_back(n == HB_MAP_VALUE_INVALID ? 0 : unsigned(n));
            }
            hb_blob_t* blob = hb_face_reference_blob(result);
            unsigned length = 0;
            const char* data = hb_blob_get_data(blob, &length);
            if (complete)
                bytes = QByteArray(data, qsizetype(length));
            hb_blob_destroy(blob);
            hb_face_destroy(result);
        }
        hb_subset_plan_destroy(plan);
    }
    hb_subset_input_destroy(input);
    return bytes;
}

} // namespace velmora::printing

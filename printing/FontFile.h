#pragma once

#include <QByteArray>

#include <memory>
#include <vector>

class QRawFont;

namespace velmora::printing {

// The file a font the painter draws with comes from, opened to be embedded in a PDF. It is found
// through fontconfig and checked to be that very font (same header table), so the PDF shows the
// glyphs the preview measured.
class FontFile
{
public:
    // The file of `font`, or nullptr when it cannot be found or its glyphs are not TrueType
    // outlines. Files are opened once per process.
    static std::shared_ptr<const FontFile> of(const QRawFont& font);

    ~FontFile();
    FontFile(const FontFile&) = delete;
    FontFile& operator=(const FontFile&) = delete;

    QByteArray postScriptName() const { return m_postScriptName; }
    int unitsPerEm() const { return m_unitsPerEm; }
    // A glyph's advance in thousandths of the font size, as the font's metrics table gives it.
    double width(unsigned glyph) const;

    struct Descriptor
    {
        int ascent = 0, descent = 0, capHeight = 0; // thousandths of the size
        int bbox[4] = {0, 0, 0, 0};
        double italicAngle = 0;
        bool fixedPitch = false, serif = false, italic = false, bold = false;
        int weight = 400;
    };
    Descriptor descriptor() const;

    // A TrueType file holding only `glyphs` (and the glyphs they are built of); `newIds`
    // receives the number each of `glyphs` has in it. Empty when the subsetter fails.
    QByteArray subset(const std::vector<unsigned>& glyphs, std::vector<unsigned>* newIds) const;

private:
    struct Handles;
    explicit FontFile(std::unique_ptr<Handles> handles);
    std::unique_ptr<Handles> m_handles;
    QByteArray m_postScriptName;
    int m_unitsPerEm = 1000;
};

} // namespace velmora::printing

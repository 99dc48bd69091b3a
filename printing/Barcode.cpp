/*
 * Encodes label data with libzint and lays the result out in millimetres. A table ties each
 * Symbology to its file key, display name, zint id and quiet zone. layoutBarcode asks zint for a
 * vector symbol, measures the bounding box of its rectangles, and picks a module width that fits
 * the box with quiet zones on both sides. It then maps each dark rectangle into box coordinates,
 * and reports every failure as text in BarcodeShape::error.
 */
#include "printing/Barcode.h"

#include <zint.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace velmora::printing {

namespace {

struct SymbologyInfo
{
    Symbology symbology;
    const char* key;
    const char* name;
    int zintId;
    int quietZone; // modules on each side
};

constexpr SymbologyInfo Symbologies[] = {
    {Symbology::Code128, "code128", "Code 128", BARCODE_CODE128, 10},
    {Symbology::Code39, "code39", "Code 39", BARCODE_CODE39, 10},
    {Symbology::Code93, "code93", "Code 93", BARCODE_CODE93, 10},
    {Symbology::Interleaved2of5, "interleaved2of5", "Interleaved 2 of 5", BARCODE_C25INTER, 10},
    {Symbology::Codabar, "codabar", "Codabar", BARCODE_CODABAR, 10},
    {Symbology::Ean13, "ean13", "EAN-13", BARCODE_EANX, 11},
    {Symbology::UpcA, "upca", "UPC-A", BARCODE_UPCA, 9},
    {Symbology::QrCode, "qrcode", "QR Code", BARCODE_QRCODE, 4},
    {Symbology::DataMatrix, "datamatrix", "Data Matrix", BARCODE_DATAMATRIX, 1},
};

// A value not in the table falls back to the first entry, Code 128.
const SymbologyInfo& info(Symbology s)
{
    for (const SymbologyInfo& i : Symbologies)
        if (i.symbology == s)
            return i;
    return Symbologies[0];
}

// Codes not listed, such as the ZINT_ERROR_ENCODING_PROBLEM passed for an empty extent, get the
// general wording.
QString encodeError(int code, Symbology s)
{
    const QString name = symbologyName(s);
    switch (code) {
    case ZINT_ERROR_TOO_LONG:
        return QStringLiteral("es demasiado largo (o de un largo que %1 no admite)").arg(name);
    case ZINT_ERROR_INVALID_DATA:
        return QStringLiteral("tiene caracteres que %1 no admite").arg(name);
    case ZINT_ERROR_INVALID_CHECK:
        return QStringLiteral("tiene un dígito de control incorrecto para %1").arg(name);
    default:
        return QStringLiteral("no se puede representar en %1").arg(name);
    }
}

using SymbolPtr = std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)>;

} // namespace

QString symbologyKey(Symbology s)
{
    return QString::fromLatin1(info(s).key);
}

// Matching ignores case, so "QRCode" finds qrcode; an unknown key gives nullopt rather than a
// default.
std::optional<Symbology> symbologyFromKey(const QString& key)
{
    for (const SymbologyInfo& i : Symbologies)
        if (key.compare(QLatin1String(i.key), Qt::CaseInsensitive) == 0)
            return i.symbology;
    return std::nullopt;
}

QString symbologyName(Symbology s)
{
    return QString::fromLatin1(info(s).name);
}

bool isMatrix(Symbology s)
{
    return s == Symbology::QrCode || s == Symbology::DataMatrix;
}

BarcodeShape layoutBarcode(Symbology symbology, const QString& data, double boxWidth, double barHeight,
                           double maxModule)
{
    BarcodeShape out;
    if (data.isEmpty()) {
        out.error = QStringLiteral("está vacío");
        return out;
    }
    const SymbologyInfo& si = info(symbology);
    // The unique_ptr frees the symbol with ZBarcode_Delete on every return path.
    SymbolPtr z(ZBarcode_Create(), &ZBarcode_Delete);
    if (!z) {
        out.error = QStringLiteral("no se pudo codificar (memoria insuficiente)");
        return out;
    }
    z->symbology = si.zintId;
    z->input_mode = UNICODE_MODE;
    z->show_hrt = 0; // the label prints the text itself, in its own font
    z->output_options |= BARCODE_NO_QUIET_ZONES;
    z->guard_descent = 0;
    const QByteArray utf8 = data.toUtf8();
    int rc =
        ZBarcode_Encode(z.get(), reinterpret_cast<const unsigned char*>(utf8.constData()), int(utf8.size()));
    // Warnings are below ZINT_ERROR, so the vector is still built for them; an error skips it and
    // is reported from rc.
    if (rc < ZINT_ERROR)
        rc = ZBarcode_Buffer_Vector(z.get(), 0);
    if (rc >= ZINT_ERROR || !z->vector || z->width <= 0) {
        out.error = encodeError(rc, symbology);
        return out;
    }

    // The bounds start at the extreme doubles, so an empty rectangle list leaves max below min and
    // is caught by the check that follows.
    double minX = std::numeric_limits<double>::max(), minY = minX;
    double maxX = std::numeric_limits<double>::lowest(), maxY = maxX;
    for (const zint_vector_rect* r = z->vector->rectangles; r; r = r->next) {
        minX = std::min(minX, double(r->x));
        minY = std::min(minY, double(r->y));
        maxX = std::max(maxX, double(r->x + r->width));
        maxY = std::max(maxY, double(r->y + r->height));
    }
    if (maxX <= minX || maxY <= minY) {
        out.error = encodeError(ZINT_ERROR_ENCODING_PROBLEM, symbology);
        return out;
    }

    const bool matrix = isMatrix(symbology);
    const int across = z->width;
    const int down = matrix ? std::max(1, z->rows) : 1;
    // Symbols begin and end with a dark module, so their extent is the symbol's width.
    const double unitsPerModule = (maxX - minX) / across;
    // Worked, linear: a 67-module symbol with quiet zone 10 in a 50 mm box allows 50/87 ≈ 0.575
    // mm. A maxModule of 0.33 wins, giving a symbol 22.11 mm wide that starts at 13.945 mm.
    double x = std::min(maxModule, boxWidth / (across + 2 * si.quietZone));
    // Worked, matrix: a 21x21 QR with quiet zone 4 in a 30 x 20 mm box gets min(30/29, 20/29) ≈
    // 0.690 mm. That is a 14.48 mm square placed at 7.76, 2.76.
    if (matrix)
        x = std::min(x, barHeight / (down + 2 * si.quietZone));
    if (x < MinModuleWidth) {
        out.error = QStringLiteral("no cabe en su recuadro");
        return out;
    }
    out.moduleWidth = x;
    out.width = across * x;
    out.height = matrix ? down * x : barHeight;
    const double ox = (boxWidth - out.width) / 2;
    const double oy = matrix ? (barHeight - out.height) / 2 : 0;
    // xScale converts zint units to mm. Linear codes scale heights on their own so the bars fill
    // barHeight, while matrix codes keep square modules.
    const double xScale = x / unitsPerModule;
    const double yScale = matrix ? xScale : out.height / (maxY - minY);
    for (const zint_vector_rect* r = z->vector->rectangles; r; r = r->next) {
        if (r->colour == 8) // white
            continue;
        out.modules.emplace_back(ox + (r->x - minX) * xScale, oy + (r->y - minY) * yScale, r->width * xScale,
                                 r->height * yScale);
    }
    return out;
}

} // namespace velmora::printing

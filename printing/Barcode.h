#pragma once

#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

namespace velmora::printing {

// The symbologies a label may print, encoded by libzint.
enum class Symbology
{
    Code128,
    Code39,
    Code93,
    Interleaved2of5,
    Codabar,
    Ean13,
    UpcA,
    QrCode,
    DataMatrix
};

// The name used in label project files ("code128", ...) and back.
QString symbologyKey(Symbology s);
std::optional<Symbology> symbologyFromKey(const QString& key);
// The name users know ("Code 128").
QString symbologyName(Symbology s);
bool isMatrix(Symbology s);

// Narrowest module a label prints: thinner bars are not read reliably by common scanners.
constexpr double MinModuleWidth = 0.15;

struct BarcodeShape
{
    // Empty when the data cannot be encoded or does not fit; `error` then says why.
    QString error;
    // The dark bars or modules, in mm from the box's top-left corner.
    std::vector<QRectF> modules;
    double moduleWidth = 0; // the X dimension used, mm
    double width = 0;       // of the symbol without quiet zones, mm
    double height = 0;

    bool ok() const { return error.isEmpty(); }
};

// Lays out `data` in a box of boxWidth x barHeight mm, centred, with the symbology's quiet zones
// inside the box. Linear codes take the whole bar height; matrix codes are square and as large as
// fits. The module width is maxModule or less when the code needs it to fit, never below
// MinModuleWidth.
BarcodeShape layoutBarcode(Symbology symbology, const QString& data, double boxWidth, double barHeight,
                           double maxModule);

} // namespace velmora::printing

#pragma once

#include <functional>

namespace velmora {

// What the card editor prints is done by the printing modules; they fill these in at start.
// Unset, the commands print nothing.
struct CardPrinting
{
    // format 0: "Tarjeta de responsabilidad formato 1"; 1: "Tarjeta de responsabilidad con más detalles".
    static std::function<void(int format, int codTarjeta)> printCard;
    // Barcode labels of a card: codDetalle 0 means every line the card shows (one copy each),
    // otherwise that one line with the given number of copies. The data module's Qeti / QETI1 are
    // already open on those lines when it is called.
    static std::function<void(int codTarjeta, int codDetalle, int copies)> printLabels;
};

} // namespace velmora

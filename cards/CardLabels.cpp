/*
 * Connects the card editor's label-printing hook to the shared label engine. registerCardLabels
 * stores a lambda in CardPrinting::printLabels, and that lambda calls printCardLabels.
 * printCardLabels points the engine at a project file, binds the data module's two label queries
 * and its logo, and runs one of two label sets. Until registerCardLabels has run, the hook stays
 * empty.
 */
#include "cards/CardLabels.h"

#include "cards/CardPrinting.h"
#include "data/DM1.h"
#include "printing/DatasetSource.h"
#include "printing/LabelEngine.h"

#include <QCoreApplication>

namespace velmora {

namespace {

void printCardLabels(int codDetalle, int copies)
{
    printing::LabelEngine& engine = printing::labelEngine();
    // The project file is DM1's labelProjectFile when it is set, and otherwise Velmora2014.Rav in
    // the executable's folder.
    engine.projectFile = DM1->labelProjectFile.isEmpty()
                             ? QCoreApplication::applicationDirPath() + QStringLiteral("/Velmora2014.Rav")
                             : DM1->labelProjectFile;
    // The two data connections the label project reads, over the queries the card editor opened.
    printing::DatasetSource eti(*DM1->Qeti);
    printing::DatasetSource eti1(*DM1->QETI1);
    engine.connections = {{QStringLiteral("RDVeti"), &eti}, {QStringLiteral("RDVeti1"), &eti1}};
    // The logo is cleared first, so a logo from an earlier print does not carry over when DAT is
    // closed or has no rows.
    engine.logo = QImage();
    if (DM1->DAT->isOpen() && DM1->DAT->rowCount() > 0)
        engine.logo = QImage::fromData(DM1->DAT->value(QStringLiteral("LOGO")).toByteArray());
    engine.settings.copies = codDetalle == 0 ? 1 : copies;
    engine.execute(codDetalle == 0 ? QStringLiteral("ETI") : QStringLiteral("ETI1"));
    // The connections point at eti and eti1, which are locals that end on return, so they are
    // removed before then.
    engine.connections.clear();
}

} // namespace

void registerCardLabels()
{
    // The card number the editor passes is ignored; only the line and the copy count reach the
    // engine.
    CardPrinting::printLabels = [](int, int codDetalle, int copies) { printCardLabels(codDetalle, copies); };
}

} // namespace velmora

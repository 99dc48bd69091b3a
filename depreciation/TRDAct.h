#pragma once

#include <QDateTime>
#include <QObject>

#include <memory>

namespace velmora {

class Dataset;
namespace printing {
class ReportDocument;
class TPrevisualizar;
} // namespace printing

// The booked depreciation of one run, summed by classification.
class TRDAct : public QObject
{
    Q_OBJECT
public:
    explicit TRDAct(QObject* parent = nullptr);
    ~TRDAct() override;

    int CodAdj = 0;

    // Opens the run's rows, lays the report out; the rows stay open until the preview closes.
    std::shared_ptr<const printing::ReportDocument> generate();
    printing::TPrevisualizar* preview();

    Dataset* Q1 = nullptr;
    Dataset* QAdj = nullptr;

private:
    void makeDatasets();
};

// One run's booked depreciation beside the inventory at a date, by classification.
class TRDAct2 : public QObject
{
    Q_OBJECT
public:
    explicit TRDAct2(QObject* parent = nullptr);
    ~TRDAct2() override;

    int CodAdj = 0;
    QDateTime pv_dfecha;

    std::shared_ptr<const printing::ReportDocument> generate();
    printing::TPrevisualizar* preview();

    Dataset* Q1 = nullptr;
    Dataset* QAdj = nullptr;

private:
    void makeDatasets();
};

// Every run recorded for one year, summed by classification.
class TRDActAnio : public QObject
{
    Q_OBJECT
public:
    explicit TRDActAnio(QObject* parent = nullptr);
    ~TRDActAnio() override;

    int Anio = 0;

    std::shared_ptr<const printing::ReportDocument> generate();
    printing::TPrevisualizar* preview();

    Dataset* Q1 = nullptr;
};

} // namespace velmora

/*
 * Lays out a report definition over a row source into a ReportDocument of positioned primitives, a
 * few pages at a time, so that callers can show early pages before the rest exist. ReportGenerator
 * forwards to a Layout, which copies the definition, resolves field indexes and aggregate slots
 * for each band once, then moves through the phases Start, Rows, Closing and Done. start opens the
 * first page, row handles group breaks, feeds the running totals and prints the detail, and close
 * prints the summary and the last page footer and writes in the page counts. Bands that print
 * after their rows read two RowSnapshot copies of the last row, captured after each detail.
 * Finished pages are stored whole or packed against the first page, as the options ask.
 */
#include "printing/ReportEngine.h"

#include "data/Dates.h"
#include "data/Money.h"
#include "printing/TextMetrics.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

namespace velmora::printing {

namespace {

// Tolerance in mm for height comparisons, so rounding in summed heights does not push a band that
// fits exactly onto the next page.
constexpr double Epsilon = 0.001;
constexpr QChar SoftHyphen(0x00AD);
const QString DefaultMoneyMask = QStringLiteral("###,##0.00");

// An item's printed text plus, for numbers and dates, the raw value, so outputs can keep it as a
// number.
struct Printed
{
    QString text;
    bool numeric = false;
    bool date = false;
    double number = 0;
    // The mask the value was printed with, for outputs that keep values as values.
    QString mask;
};

bool isNull(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

// A formatter wins over type and mask and is called even with a null value; without one, null
// prints as empty text.
Printed format(const Item& item, const QVariant& v, ValueType type)
{
    Printed out;
    if (item.formatter) {
        out.text = item.formatter(v);
        return out;
    }
    if (isNull(v))
        return out;
    switch (type) {
    case ValueType::Text:
        out.text = v.toString();
        break;
    case ValueType::Integer: {
        const qlonglong n = v.toLongLong();
        // Without a mask an integer prints as plain digits; with one it goes through the numeric
        // mask formatter.
        out.text = item.mask.isEmpty() ? QString::number(n) : formatNumber(double(n), item.mask);
        out.numeric = true;
        out.number = double(n);
        out.mask = item.mask;
        break;
    }
    case ValueType::Money: {
        const Money m = Money::fromVariant(v);
        out.mask = item.mask.isEmpty() ? DefaultMoneyMask : item.mask;
        out.text = formatMoney(m, out.mask);
        out.numeric = true;
        out.number = m.toDouble();
        break;
    }
    case ValueType::Double: {
        const double d = v.toDouble();
        out.text = item.mask.isEmpty() ? QString::number(d, 'g', 15) : formatNumber(d, item.mask);
        out.numeric = true;
        out.number = d;
        out.mask = item.mask;
        break;
    }
    case ValueType::Date: {
        const QDateTime dt = dates::fromStored(v);
        out.mask = item.mask.isEmpty() ? QStringLiteral("dd/mm/yyyy") : item.mask;
        out.text = dates::formatMask(dt, out.mask);
        if (dt.isValid()) {
            out.date = true;
            // Dates also carry their serial number so an output can store them as dates rather
            // than text.
            out.number = dateSerial(dt);
        }
        break;
    }
    case ValueType::Bool: {
        // Text values count as yes unless they are "0" or empty; other types use QVariant's own
        // conversion.
        const bool b =
            v.typeId() == QMetaType::QString ? (v.toString() != u"0" && !v.toString().isEmpty()) : v.toBool();
        // The mask holds two choices separated by ';', yes first; a mask with no second choice
        // prints no as empty text.
        const QStringList choices = (item.mask.isEmpty() ? QStringLiteral("Sí;No") : item.mask).split(u';');
        out.text = b ? choices.value(0) : choices.value(1);
        break;
    }
    }
    return out;
}

// Running value of one aggregate item.
struct Accumulator
{
    // Money, integer and yes/no values are summed exactly in qint64 (money in its stored units);
    // other types in double. Each add updates both sets, and result picks the one that matches the
    // type.
    qint64 count = 0;
    qint64 isum = 0;
    double dsum = 0;
    // Min and max start at the extremes so the first value always replaces them.
    qint64 imin = std::numeric_limits<qint64>::max();
    qint64 imax = std::numeric_limits<qint64>::min();
    double dmin = std::numeric_limits<double>::max();
    double dmax = std::numeric_limits<double>::lowest();

    void reset() { *this = Accumulator(); }

    void add(const Item& item, const QVariant& v, bool countRow)
    {
        // A count with no field or expression counts every detail row, nulls included.
        if (countRow) {
            ++count;
            return;
        }
        // Nulls are skipped for everything else, so an average divides only by the rows that had a
        // value.
        if (isNull(v))
            return;
        ++count;
        qint64 i = 0;
        double d = 0;
        switch (item.type) {
        case ValueType::Money:
            i = Money::fromVariant(v).units();
            break;
        case ValueType::Integer:
        case ValueType::Bool:
            i = v.toLongLong();
            break;
        default:
            d = v.toDouble();
            break;
        }
        isum += i;
        dsum += d;
        imin = std::min(imin, i);
        imax = std::max(imax, i);
        dmin = std::min(dmin, d);
        dmax = std::max(dmax, d);
    }

    // The result in stored form (money as ten-thousandths), and the type to print it with.
    std::pair<QVariant, ValueType> result(const Item& item) const
    {
        const bool integral =
            item.type == ValueType::Money || item.type == ValueType::Integer || item.type == ValueType::Bool;
        // Yes/no results print as integers: a sum over a yes/no field gives the number of yes
        // rows.
        const ValueType type = item.type == ValueType::Bool ? ValueType::Integer : item.type;
        switch (item.op) {
        case AggregateOp::Count:
            return {QVariant::fromValue<qlonglong>(count), ValueType::Integer};
        case AggregateOp::Sum:
            return {integral ? QVariant::fromValue<qlonglong>(isum) : QVariant(dsum), type};
        case AggregateOp::Min:
            // Min, max and average over no values are null and print empty.
            if (count == 0)
                return {QVariant(), type};
            return {integral ? QVariant::fromValue<qlonglong>(imin) : QVariant(dmin), type};
        case AggregateOp::Max:
            if (count == 0)
                return {QVariant(), type};
            return {integral ? QVariant::fromValue<qlonglong>(imax) : QVariant(dmax), type};
        case AggregateOp::Average:
            if (count == 0)
                return {QVariant(), type};
            // A money average stays in stored money units through divideHalfEven instead of
            // becoming a double.
            if (item.type == ValueType::Money)
                return {QVariant::fromValue<qlonglong>(divideHalfEven(isum, count)), type};
            // Other averages are doubles: the average of the integers 1 and 2 is 1.5, printed as
            // Double.
            return {integral ? double(isum) / double(count) : dsum / double(count), ValueType::Double};
        }
        return {};
    }
};

// The last row printed, for the bands that close a stretch of rows (group footers, summary, page
// footer): by the time they print, the source has already moved past that row.
class RowSnapshot final : public ReportSource
{
public:
    explicit RowSnapshot(const ReportSource& live) : m_live(live) {}

    // Keeps every field of the row, not only the items' own: for bands whose hooks or computed
    // items read fields by name, which would otherwise come from the row after.
    void keepWholeRow(const QStringList& fields)
    {
        for (const QString& name : fields)
            track(name);
    }

    // Names are matched case-insensitively and each is tracked once; the index into the live
    // source is resolved here, once per name.
    void track(const QString& name)
    {
        const QString key = name.toCaseFolded();
        if (name.isEmpty() || m_index.contains(key))
            return;
        m_index.insert(key, int(m_names.size()));
        m_names << name;
        m_liveIndex.push_back(m_live.fieldIndex(name));
        m_values.push_back(QVariant());
    }

    void capture()
    {
        // Copies the live row's tracked values, by index where it was resolved and by name
        // otherwise.
        for (size_t i = 0; i < m_values.size(); ++i)
            m_values[i] =
                m_liveIndex[i] >= 0 ? m_live.valueAt(m_liveIndex[i]) : m_live.value(m_names.at(int(i)));
    }

    // The snapshot does not move on its own; it changes only when capture is called.
    void first() override {}
    void next() override {}
    bool atEnd() const override { return m_live.atEnd(); }
    int rowCount() const override { return m_live.rowCount(); }
    int fieldIndex(const QString& field) const override { return m_index.value(field.toCaseFolded(), -1); }
    QVariant valueAt(int index) const override
    {
        return index >= 0 && size_t(index) < m_values.size() ? m_values[size_t(index)] : QVariant();
    }
    QVariant value(const QString& field) const override
    {
        const int i = fieldIndex(field);
        // An untracked name falls back to the live row, which by then is the row after the one
        // captured, and to null once the source is past its end.
        return i >= 0 ? valueAt(i) : (m_live.atEnd() ? QVariant() : m_live.value(field));
    }

private:
    const ReportSource& m_live;
    QStringList m_names;
    QHash<QString, int> m_index;
    std::vector<int> m_liveIndex;
    std::vector<QVariant> m_values;
};

// Per-band state prepared once in setUp; readsSnapshot means the band prints after its rows and
// reads the closing snapshot.
struct BandRuntime
{
    Band* band = nullptr;
    BandKind kind = BandKind::Detail;
    int level = 0;
    bool readsSnapshot = false;
    // Per item: field index resolved in the source it reads, its aggregate slot, its cached image.
    std::vector<int> fieldIndex;
    std::vector<int> aggSlot;
    // Per item, the picture bytes' data pointer and the image index decoded from them, so a fixed
    // picture is decoded again only when its bytes change.
    std::vector<std::pair<const char*, int>> imageCache;
};

// A page-count text printed before the total was known: the page index, the primitive's index on
// it, the item and its page number, enough to write the text again in patchPageCounts.
struct PendingPageCount
{
    int page;
    int primitive;
    Item item;
    int pageNumber;
};

} // namespace

// The layout walks the rows one at a time and may stop after any row: everything it needs to go on
// (the row, the groups' values, the running totals, the page being filled) is kept here.
class ReportGenerator::Layout
{
public:
    // The definition is copied into m_def and each BandRuntime points into that copy, so changes a
    // hook makes to items stay inside this layout and the Layout must stay in place once built.
    Layout(const ReportDefinition& def, ReportSource& src, const GenerateOptions& options)
        : m_def(def), m_src(src), m_snapshot(src), m_closing(src), m_doc(std::make_shared<ReportDocument>()),
          m_pack(options.packPages)
    {
        m_doc->title = def.title;
        m_doc->page = def.page;
        // One print time for the whole report, so every date and time item shows the same moment.
        m_doc->printTime = options.printTime.isValid() ? options.printTime : QDateTime::currentDateTime();
        m_doc->complete = false;
        m_content = def.page.contentRect();
    }

    const std::shared_ptr<ReportDocument>& document() const { return m_doc; }
    bool finished() const { return m_phase == Phase::Done; }

    bool layOut(qint64 pages)
    {
        // Each call asks for at least one more page, even when pages is zero or negative.
        const qint64 target = qint64(m_doc->pageCount()) + std::max<qint64>(pages, 1);
        if (m_phase == Phase::Start)
            start();
        while (m_phase == Phase::Rows && m_doc->pageCount() < target)
            row();
        // When the rows run out inside this call, closing happens in the same call.
        if (m_phase == Phase::Closing)
            close();
        return finished();
    }

private:
    enum class Phase
    {
        Start,
        Rows,
        Closing,
        Done
    };

    void start()
    {
        prepare();
        m_src.first();
        newPage();
        m_phase = Phase::Rows;
        if (!m_src.atEnd())
            return;
        // With no rows, groups that print when empty show their headers outermost first and their
        // footers innermost first, all with empty values.
        for (size_t g = 0; g < m_groupHeaders.size(); ++g)
            if (m_def.groups[g].printWhenEmpty)
                printBand(m_groupHeaders[g], true);
        for (size_t g = m_groupFooters.size(); g-- > 0;)
            if (m_def.groups[g].printWhenEmpty)
                printBand(m_groupFooters[g], true);
        m_phase = Phase::Closing;
    }

    void close()
    {
        if (!m_def.summary.isEmpty())
            printBand(m_summary, true);
        // The last page's footer prints only when pageFooterOnLastPage is set; the counts are
        // patched after it, once the total is final.
        finishPage(true);
        patchPageCounts();
        m_doc->complete = true;
        m_phase = Phase::Done;
    }
    void prepare()
    {
        // The whole row is captured only when a closing band may read any field by name; otherwise
        // just the items' own fields are tracked, keeping each capture small.
        if (readsFieldsByName())
            m_closing.keepWholeRow(m_src.fieldNames());
        // The last argument says whether the band reads a snapshot: the page header, the summary
        // and the footers do; bands printed with the current row read the source directly.
        setUp(m_pageHeader, m_def.pageHeader, BandKind::PageHeader, 0, true);
        setUp(m_title, m_def.titleBand, BandKind::Title, 0, false);
        setUp(m_columnHeader, m_def.columnHeader, BandKind::ColumnHeader, 0, false);
        setUp(m_detail, m_def.detail, BandKind::Detail, 0, false);
        setUp(m_child, m_def.detailChild, BandKind::Child, 0, false);
        setUp(m_summary, m_def.summary, BandKind::Summary, 0, true);
        setUp(m_pageFooter, m_def.pageFooter, BandKind::PageFooter, 0, true);
        m_groupHeaders.resize(m_def.groups.size());
        m_groupFooters.resize(m_def.groups.size());
        m_groupFieldIndex.resize(m_def.groups.size());
        m_groupValues.resize(m_def.groups.size());
        for (size_t g = 0; g < m_def.groups.size(); ++g) {
            Group& group = m_def.groups[g];
            setUp(m_groupHeaders[g], group.header, BandKind::GroupHeader, int(g), false);
            setUp(m_groupFooters[g], group.footer, BandKind::GroupFooter, int(g), true);
            // A group with an expression, or whose field the source cannot resolve, gets -1 and is
            // read by expression or by name on each row.
            m_groupFieldIndex[g] = group.expression ? -1 : m_src.fieldIndex(group.field);
        }
    }

    // Whether a band printed after its last row (a group footer, the summary, the page footer) has
    // a hook or a computed item, which may read any field of that row.
    bool readsFieldsByName() const
    {
        auto reads = [](const Band& band) {
            if (band.onBeforePrint)
                return true;
            return std::any_of(band.items.begin(), band.items.end(), [](const Item& it) {
                // Aggregate expressions are evaluated in accumulate on the live row, so they do
                // not call for the whole row.
                return it.expression && it.kind != ItemKind::Aggregate;
            });
        };
        if (reads(m_def.summary) || reads(m_def.pageFooter))
            return true;
        return std::any_of(m_def.groups.begin(), m_def.groups.end(),
                           [&](const Group& g) { return reads(g.footer); });
    }

    // The page header keeps its own snapshot, tracking only its own fields.
    RowSnapshot& snapshotFor(BandKind kind) { return kind == BandKind::PageHeader ? m_snapshot : m_closing; }

    void setUp(BandRuntime& rt, Band& band, BandKind kind, int level, bool readsSnapshot)
    {
        rt.band = &band;
        rt.kind = kind;
        rt.level = level;
        rt.readsSnapshot = readsSnapshot;
        rt.fieldIndex.assign(band.items.size(), -1);
        rt.aggSlot.assign(band.items.size(), -1);
        rt.imageCache.assign(band.items.size(), {nullptr, -1});
        for (size_t i = 0; i < band.items.size(); ++i) {
            const Item& it = band.items[i];
            if (it.kind == ItemKind::Aggregate) {
                rt.aggSlot[i] = int(m_aggregates.size());
                // Each aggregate item gets one accumulator; its slot indexes both m_aggregates and
                // m_accumulators.
                m_aggregates.push_back({&rt, i, m_src.fieldIndex(it.field)});
                m_accumulators.emplace_back();
                continue;
            }
            if ((it.kind == ItemKind::Field || it.kind == ItemKind::Picture) && !it.field.isEmpty()) {
                if (readsSnapshot) {
                    snapshotFor(kind).track(it.field);
                    rt.fieldIndex[i] = snapshotFor(kind).fieldIndex(it.field);
                } else {
                    rt.fieldIndex[i] = m_src.fieldIndex(it.field);
                }
                // The page header may print after the last row, when the summary starts a page.
                if (kind == BandKind::PageHeader)
                    rt.fieldIndex[i] = -1;
            }
        }
        // Every named item of the page header is tracked, pictures included; a name already
        // tracked is ignored.
        if (kind == BandKind::PageHeader)
            for (const Item& it : band.items)
                if (!it.field.isEmpty())
                    m_snapshot.track(it.field);
    }

    // Lays out the row the source is on and moves past it; after the last row, the last footers.
    void row()
    {
        const size_t groups = m_def.groups.size();
        if (m_src.atEnd()) {
            // After the last row every group closes, innermost first, before the summary.
            for (size_t g = groups; g-- > 0;)
                printBand(m_groupFooters[g], true);
            m_phase = Phase::Closing;
            return;
        }
        const bool firstRow = m_firstRow;
        {
            // changed ends as the outermost group whose value differs from the previous row, or
            // groups when none does; the first row counts as a change in group 0. With groups
            // country and city, a new city in the same country gives 1, a new country gives 0, and
            // every group from there inward breaks.
            size_t changed = groups;
            for (size_t g = 0; g < groups; ++g) {
                const Group& group = m_def.groups[g];
                QVariant v = group.expression            ? group.expression(m_src)
                             : m_groupFieldIndex[g] >= 0 ? m_src.valueAt(m_groupFieldIndex[g])
                                                         : m_src.value(group.field);
                if (changed == groups && (firstRow || v != m_groupValues[g]))
                    changed = g;
                // Every group's value is stored on every row, including groups inside the one that
                // changed.
                m_groupValues[g] = std::move(v);
            }
            if (!firstRow)
                for (size_t g = groups; g-- > changed;)
                    printBand(m_groupFooters[g], true);
            if (changed < groups) {
                // Headers need room for themselves and one detail band, so a header is not left
                // alone at the foot of a page.
                double needed = m_def.detail.height;
                for (size_t g = changed; g < groups; ++g)
                    needed += m_def.groups[g].header.height;
                if (!fits(needed))
                    newPage();
                for (size_t g = changed; g < groups; ++g)
                    printBand(m_groupHeaders[g], true);
            }
            // Totals take the row before the detail prints, so aggregates in the detail band
            // include the current row.
            accumulate();
            // The child band prints only when the detail's hook let the detail print and the child
            // has something in it.
            if (printBand(m_detail, true) && !m_def.detailChild.isEmpty())
                printBand(m_child, true);
            // Captured after printing, so footers printed when the next row breaks a group, or
            // when the source ends, see this row.
            m_snapshot.capture();
            m_closing.capture();
            m_src.next();
            m_firstRow = false;
        }
    }

    void accumulate()
    {
        for (size_t a = 0; a < m_aggregates.size(); ++a) {
            const AggregateRef& ref = m_aggregates[a];
            const Item& it = ref.band->band->items[ref.item];
            // A count with a field or an expression counts that value's non-null rows instead.
            const bool countRows = it.op == AggregateOp::Count && it.field.isEmpty() && !it.expression;
            QVariant v;
            if (!countRows)
                v = it.expression         ? it.expression(m_src)
                    : ref.fieldIndex >= 0 ? m_src.valueAt(ref.fieldIndex)
                                          : m_src.value(it.field);
            m_accumulators[a].add(it, v, countRows);
        }
    }

    bool fits(double height) const
    {
        // A band also fits at the top of the body, so a band taller than the body prints there
        // instead of starting new pages forever; at body top 30 a 300 mm band still fits.
        return m_y + height <= m_bodyBottom + Epsilon || m_y <= m_bodyTop + Epsilon;
    }

    Page& page() { return m_page; }

    void newPage()
    {
        // The first call has no page to finish.
        if (m_pageNumber > 0)
            finishPage(false);
        m_page = Page();
        ++m_pageNumber;
        m_y = m_content.top();
        // The footer's height is kept free on every page, the last one included even when its
        // footer is not printed.
        m_bodyBottom = m_content.bottom() - (m_def.pageFooter.isEmpty() ? 0 : m_def.pageFooter.height);
        if (!m_def.pageHeader.isEmpty() && (m_pageNumber > 1 || m_def.pageHeaderOnFirstPage))
            printBand(m_pageHeader, false);
        if (m_pageNumber == 1 && !m_def.titleBand.isEmpty())
            printBand(m_title, false);
        if (!m_def.columnHeader.isEmpty())
            printBand(m_columnHeader, false);
        // Where the body starts once the headers are printed, for the top-of-page rule in fits.
        m_bodyTop = m_y;
    }

    void finishPage(bool last)
    {
        if (!m_def.pageFooter.isEmpty() && (!last || m_def.pageFooterOnLastPage)) {
            // The page footer always sits on the content area's foot, wherever the body ended.
            m_y = m_content.bottom() - m_def.pageFooter.height;
            printBand(m_pageFooter, false);
        }
        if (m_pack) {
            // The first page is the others' dictionary: they repeat its headings and columns.
            if (m_doc->packedPages.empty())
                m_doc->packedPages.push_back(packPage(m_page, {}, &m_doc->packDictionary));
            else
                m_doc->packedPages.push_back(packPage(m_page, m_doc->packDictionary));
            m_page = Page();
        } else {
            // Frees spare capacity, since finished pages are kept for the rest of the report.
            m_page.primitives.shrink_to_fit();
            m_doc->pages.push_back(std::move(m_page));
        }
    }

    const ReportSource& sourceFor(const BandRuntime& rt) const
    {
        if (rt.kind == BandKind::PageHeader)
            return m_snapshot;
        if (rt.readsSnapshot)
            return m_closing;
        return m_src;
    }

    // An expression wins over the field; an item with neither gives null.
    QVariant fieldValue(const BandRuntime& rt, size_t i, const ReportSource& src) const
    {
        const Item& it = rt.band->items[i];
        if (it.expression)
            return it.expression(src);
        if (it.field.isEmpty())
            return {};
        return rt.fieldIndex[i] >= 0 ? src.valueAt(rt.fieldIndex[i]) : src.value(it.field);
    }

    // Prints a band at the current position; false when its hook held it back.
    bool printBand(BandRuntime& rt, bool mayBreak)
    {
        Band& band = *rt.band;
        const ReportSource& src = sourceFor(rt);
        if (band.onBeforePrint) {
            BeforePrint bp{band, src, m_pageNumber};
            band.onBeforePrint(bp);
            // A band held back places nothing and leaves its aggregates unreset; for a detail band
            // it does not advance the line number either.
            if (!bp.print)
                return false;
        }
        if (rt.kind == BandKind::Detail)
            ++m_lineNumber;

        // Texts first: wrapped ones decide the band's height. A page break below prints other
        // bands, so each nesting level has its own buffers.
        const size_t n = band.items.size();
        // A hook may add or remove items, so the per-item vectors are fitted to the band again;
        // added items read fields by name, and added aggregates have no slot and print nothing.
        if (rt.fieldIndex.size() != n) {
            rt.fieldIndex.resize(n, -1);
            rt.aggSlot.resize(n, -1);
            rt.imageCache.resize(n, {nullptr, -1});
        }
        // newPage below prints page bands through this same function, so each depth has its own
        // buffers; a deque keeps references to outer buffers valid when it grows.
        if (m_buffers.size() <= m_depth)
            m_buffers.resize(m_depth + 1);
        auto& [texts, lineCounts] = m_buffers[m_depth];
        // Restores the depth on every way out of the function.
        struct Depth
        {
            size_t& d;
            Depth(size_t& v) : d(v) { ++d; }
            ~Depth() { --d; }
        } depth(m_depth);
        texts.resize(n);
        lineCounts.resize(n);
        double growth = 0;
        for (size_t i = 0; i < n; ++i) {
            const Item& it = band.items[i];
            lineCounts[i] = 0;
            texts[i] = Printed();
            if (!it.visible)
                continue;
            switch (it.kind) {
            case ItemKind::Label:
                texts[i] = Printed();
                texts[i].text = it.text;
                break;
            case ItemKind::Field:
                texts[i] = format(it, fieldValue(rt, i, src), it.type);
                break;
            case ItemKind::Aggregate: {
                if (rt.aggSlot[i] < 0)
                    continue;
                auto [value, type] = m_accumulators[size_t(rt.aggSlot[i])].result(it);
                texts[i] = format(it, value, type);
                break;
            }
            case ItemKind::LineNumber:
                texts[i] = format(it, QVariant::fromValue<qlonglong>(m_lineNumber), ValueType::Integer);
                break;
            default:
                continue;
            }
            if (it.flow == TextFlow::Wrap && !texts[i].text.isEmpty()) {
                QStringList lines = text::wrap(texts[i].text, it.font, it.rect.width(), &m_hardBreaks);
                const double lineHeight = text::lineHeight(it.font);
                if (it.keepsHeight) {
                    // A box kept to its height holds floor(height / line height) lines, never
                    // fewer than one: a 10 mm box with 3.5 mm lines holds 2.
                    const int room = std::max(1, int(std::floor(it.rect.height() / lineHeight + Epsilon)));
                    if (lines.size() > room)
                        lines.erase(lines.begin() + room, lines.end());
                }
                // A word broken inside ends its line with a soft hyphen, so outputs that lay the
                // text out again join it back instead of splitting the word with a space.
                const QString& value = texts[i].text;
                QString joined;
                qsizetype at = 0;
                for (qsizetype l = 0; l < lines.size(); ++l) {
                    if (l > 0)
                        joined +=
                            m_hardBreaks[size_t(l - 1)] ? QChar::ParagraphSeparator : QChar::LineSeparator;
                    joined += lines.at(l);
                    // Each line is found again in the original text after the previous one, to see
                    // whether its break fell inside a word; a line not found there gets no hyphen
                    // check.
                    const qsizetype found = value.indexOf(lines.at(l), at);
                    if (found < 0)
                        continue;
                    at = found + lines.at(l).size();
                    // "abcdef" wrapped as "abc" and "def" becomes "abc", a soft hyphen, a line
                    // separator and "def"; a break at a space adds no hyphen.
                    if (l + 1 < lines.size() && !m_hardBreaks[size_t(l)] && at < value.size() &&
                        !value.at(at).isSpace() && !lines.at(l).isEmpty() &&
                        lines.at(l).back().isLetterOrNumber())
                        joined += SoftHyphen;
                }
                texts[i].text = std::move(joined);
                lineCounts[i] = int(lines.size());
                if (!it.keepsHeight)
                    growth = std::max(growth, lines.size() * lineHeight - it.rect.height());
            }
        }
        const double height = band.height + growth;
        // The break is decided on the grown height; bands printed with mayBreak false (page
        // header, title, column header, page footer) never break.
        if (mayBreak && !fits(height))
            newPage();

        const double left = m_content.left();
        const double top = m_y;
        Page& pg = page();
        BandRecord rec;
        rec.kind = rt.kind;
        rec.level = rt.level;
        rec.top = float(top);
        rec.height = float(height);
        // first and count record which of the page's primitives belong to this band.
        rec.first = int(pg.primitives.size());

        for (size_t i = 0; i < n; ++i) {
            const Item& it = band.items[i];
            if (!it.visible)
                continue;
            const double x = left + it.rect.x();
            const double y = top + it.rect.y();
            const double extra = it.stretchWithBand ? growth : 0;
            switch (it.kind) {
            case ItemKind::Label:
            case ItemKind::Field:
            case ItemKind::Aggregate:
            case ItemKind::LineNumber: {
                Primitive& p = addText(pg, it, x, y);
                // The item index is capped below NoItem, the value left for primitives that have
                // no item.
                p.item = quint16(std::min<size_t>(i, Primitive::NoItem - 1));
                if (lineCounts[i] > 0)
                    p.h = float(std::max(it.rect.height(), lineCounts[i] * text::lineHeight(it.font)));
                p.text = std::move(texts[i].text);
                p.numeric = texts[i].numeric;
                p.date = texts[i].date;
                p.number = texts[i].number;
                if (!texts[i].mask.isEmpty())
                    p.mask = quint16(m_doc->maskIndex(texts[i].mask));
                break;
            }
            case ItemKind::SystemData: {
                Primitive& p = addText(pg, it, x, y);
                p.item = quint16(std::min<size_t>(i, Primitive::NoItem - 1));
                p.pageNumbering = it.system == SystemKind::PageNumber ||
                                  it.system == SystemKind::PageOfPages || it.system == SystemKind::PageCount;
                const bool counts = it.system == SystemKind::PageOfPages || it.system == SystemKind::PageCount;
                // The count is known at the end: a packed page carries a mark that unpacking
                // replaces, a page kept whole is written again then.
                p.text = systemText(it, m_pageNumber, counts && m_pack ? QString(PageCountMark) : QStringLiteral("0"));
                if (counts && !m_pack)
                    m_pendingCounts.push_back({m_pageNumber - 1, int(pg.primitives.size() - 1), it, m_pageNumber});
                break;
            }
            case ItemKind::Picture:
                addPicture(pg, rt, i, src, x, y);
                break;
            case ItemKind::Line: {
                // A stretching rule across the band keeps to its foot.
                Primitive& p = addShape(pg, Primitive::Line, it, x,
                                        it.direction == LineDirection::Horizontal ? y + extra : y);
                if (it.direction == LineDirection::Horizontal) {
                    p.h = 0;
                } else {
                    p.w = 0;
                    p.h = float(it.rect.height() + extra);
                }
                break;
            }
            case ItemKind::Frame: {
                Primitive& p = addShape(pg, Primitive::Rect, it, x, y);
                p.h = float(it.rect.height() + extra);
                break;
            }
            case ItemKind::DoubleRule: {
                Primitive& a = addShape(pg, Primitive::Line, it, x, y);
                a.h = 0;
                // The second rule lies the item's height (0.6 mm from doubleRule) below the first.
                Primitive& b = addShape(pg, Primitive::Line, it, x, y + it.rect.height());
                b.h = 0;
                break;
            }
            }
        }
        // The band's frame spans the full content width and the grown height.
        addFrame(pg, band.frame, left, top, m_content.width(), height);
        rec.count = int(pg.primitives.size()) - rec.first;
        pg.bands.push_back(rec);
        m_y = top + height;

        // Totals start again only after a band actually printed them; keepRunning items carry on.
        for (size_t i = 0; i < n; ++i)
            if (rt.aggSlot[i] >= 0 && band.items[i].resetAfterPrint)
                m_accumulators[size_t(rt.aggSlot[i])].reset();
        return true;
    }

    Primitive& addText(Page& pg, const Item& it, double x, double y)
    {
        Primitive& p = pg.primitives.emplace_back();
        p.kind = Primitive::Text;
        p.flow = it.flow;
        p.font = quint16(m_doc->fontIndex(it.font));
        p.alignment = quint16(it.alignment);
        p.x = float(x);
        p.y = float(y);
        p.w = float(it.rect.width());
        p.h = float(it.rect.height());
        return p;
    }

    Primitive& addShape(Page& pg, Primitive::Kind kind, const Item& it, double x, double y)
    {
        Primitive& p = pg.primitives.emplace_back();
        p.kind = kind;
        p.x = float(x);
        p.y = float(y);
        p.w = float(it.rect.width());
        p.h = float(it.rect.height());
        p.penWidth = float(it.penWidth);
        return p;
    }

    void addFrame(Page& pg, const BandFrame& f, double x, double y, double w, double h)
    {
        // A frame line is kept as a start point and an offset, the same form as other line
        // primitives.
        auto line = [&](double x1, double y1, double x2, double y2) {
            Primitive& p = pg.primitives.emplace_back();
            p.kind = Primitive::Line;
            p.x = float(x1);
            p.y = float(y1);
            p.w = float(x2 - x1);
            p.h = float(y2 - y1);
            p.penWidth = float(f.penWidth);
        };
        if (f.top)
            line(x, y, x + w, y);
        if (f.bottom)
            line(x, y + h, x + w, y + h);
        if (f.left)
            line(x, y, x, y + h);
        if (f.right)
            line(x + w, y, x + w, y + h);
    }

    void addPicture(Page& pg, BandRuntime& rt, size_t i, const ReportSource& src, double x, double y)
    {
        const Item& it = rt.band->items[i];
        int index = -1;
        if (it.field.isEmpty() && !it.expression) {
            // A fixed picture (the company logo) decodes once for the whole report.
            auto& cached = rt.imageCache[i];
            // A new data pointer means the item's bytes were replaced, for example by a hook, so
            // the picture is decoded again.
            if (cached.first != it.picture.constData()) {
                cached = {it.picture.constData(), decode(it.picture)};
            }
            index = cached.second;
        } else {
            // Field pictures are shared by content across the whole report; bytes that failed to
            // decode are stored as -1 too, so they are not tried again.
            const QByteArray bytes = fieldValue(rt, i, src).toByteArray();
            auto found = m_imagesByContent.constFind(bytes);
            if (found != m_imagesByContent.constEnd()) {
                index = found.value();
            } else {
                index = decode(bytes);
                m_imagesByContent.insert(bytes, index);
            }
        }
        if (index < 0)
            return;
        const QImage& img = m_doc->images[size_t(index)];
        QRectF target(x, y, it.rect.width(), it.rect.height());
        // KeepRatio scales the image into the box and places it by the item's alignment: a 100 ×
        // 50 image in a 40 × 40 box centred vertically becomes 40 × 20 at dy 10.
        if (it.fit == PictureFit::KeepRatio && img.width() > 0 && img.height() > 0) {
            const QSizeF fitted = QSizeF(img.size()).scaled(target.size(), Qt::KeepAspectRatio);
            double dx = 0, dy = 0;
            if (it.alignment & Qt::AlignHCenter)
                dx = (target.width() - fitted.width()) / 2;
            else if (it.alignment & Qt::AlignRight)
                dx = target.width() - fitted.width();
            if (it.alignment & Qt::AlignVCenter)
                dy = (target.height() - fitted.height()) / 2;
            else if (it.alignment & Qt::AlignBottom)
                dy = target.height() - fitted.height();
            target = QRectF(target.topLeft() + QPointF(dx, dy), fitted);
        }
        Primitive& p = pg.primitives.emplace_back();
        p.kind = Primitive::Image;
        p.x = float(target.x());
        p.y = float(target.y());
        p.w = float(target.width());
        p.h = float(target.height());
        p.image = index;
    }

    int decode(const QByteArray& bytes)
    {
        // Empty or undecodable bytes give -1 and no picture primitive.
        if (bytes.isEmpty())
            return -1;
        QImage img = QImage::fromData(bytes);
        if (img.isNull())
            return -1;
        m_doc->images.push_back(std::move(img));
        // For bytes with this signature the file itself is kept too, at the image's index;
        // imageFiles grows only when needed, so it can be shorter than images.
        if (bytes.startsWith("\xFF\xD8\xFF")) {
            m_doc->imageFiles.resize(m_doc->images.size());
            m_doc->imageFiles.back() = bytes;
        }
        return int(m_doc->images.size() - 1);
    }

    QString systemText(const Item& it, int pageNumber, const QString& pageCount) const
    {
        QString value;
        QString templ = it.text;
        const QDateTime& t = m_doc->printTime;
        auto masked = [&](const char* fallback) {
            return dates::formatMask(t, it.mask.isEmpty() ? QString::fromUtf8(fallback) : it.mask);
        };
        switch (it.system) {
        case SystemKind::PageNumber:
            value = QString::number(pageNumber);
            break;
        case SystemKind::PageCount:
            value = pageCount;
            break;
        case SystemKind::PageOfPages:
            value = QString::number(pageNumber);
            if (templ.isEmpty())
                templ = QStringLiteral("Página %1 de %2");
            break;
        case SystemKind::PrintDateTime:
            value = masked("dd/mm/yyyy hh:nn:ss");
            break;
        case SystemKind::PrintDate:
            value = masked("dd/mm/yyyy");
            break;
        case SystemKind::PrintTime:
            value = masked("hh:nn:ss");
            break;
        case SystemKind::LongDate:
            value = masked("dd 'de' mmmm 'de' yyyy");
            break;
        }
        // A text without %1 or %2 is a prefix: "Page " on page 3 prints "Page 3". With the default
        // template, page 2 of 5 prints "Página 2 de 5".
        if (!templ.contains(QLatin1String("%1")) && !templ.contains(QLatin1String("%2")))
            return templ + value;
        QString out = templ;
        out.replace(QLatin1String("%2"), pageCount);
        out.replace(QLatin1String("%1"), value);
        return out;
    }

    void patchPageCounts()
    {
        // Only pages kept whole have pending counts; packed pages carry the mark replaced on
        // unpacking.
        const int total = m_doc->pageCount();
        for (const PendingPageCount& p : m_pendingCounts)
            m_doc->pages[size_t(p.page)].primitives[size_t(p.primitive)].text =
                systemText(p.item, p.pageNumber, QString::number(total));
    }

    struct AggregateRef
    {
        BandRuntime* band;
        size_t item;
        int fieldIndex;
    };

    ReportDefinition m_def;
    ReportSource& m_src;
    RowSnapshot m_snapshot; // for the page header
    RowSnapshot m_closing;  // for the bands that close a stretch of rows
    std::shared_ptr<ReportDocument> m_doc;
    const bool m_pack;
    Phase m_phase = Phase::Start;
    bool m_firstRow = true;
    Page m_page; // the page being filled
    QRectF m_content;

    BandRuntime m_pageHeader, m_title, m_columnHeader, m_detail, m_child, m_summary, m_pageFooter;
    std::vector<BandRuntime> m_groupHeaders, m_groupFooters;
    std::vector<int> m_groupFieldIndex;
    std::vector<QVariant> m_groupValues;
    std::vector<AggregateRef> m_aggregates;
    std::vector<Accumulator> m_accumulators;
    QHash<QByteArray, int> m_imagesByContent;
    std::vector<PendingPageCount> m_pendingCounts;

    // One pair of text and line-count buffers per nesting depth of printBand.
    std::deque<std::pair<std::vector<Printed>, std::vector<int>>> m_buffers;
    // Filled by text::wrap with one break flag per wrapped line.
    std::vector<bool> m_hardBreaks;
    size_t m_depth = 0;

    // Page number of the page being filled, 0 before the first one.
    int m_pageNumber = 0;
    qint64 m_lineNumber = 0;
    // m_y is the current position down the page; the body runs from m_bodyTop to m_bodyBottom, all
    // in mm from the paper's top.
    double m_y = 0;
    double m_bodyTop = 0;
    double m_bodyBottom = 0;
};

// Formats one value as an item prints it, with its formatter, type and mask.
QString formatValue(const Item& item, const QVariant& value)
{
    return format(item, value, item.type).text;
}

ReportGenerator::ReportGenerator(const ReportDefinition& definition, ReportSource& source,
                                 const GenerateOptions& options)
    : m_layout(std::make_unique<Layout>(definition, source, options))
{
}

ReportGenerator::ReportGenerator(const ReportDefinition& definition, std::unique_ptr<ReportSource> source,
                                 const GenerateOptions& options)
    : m_source(std::move(source)), m_layout(std::make_unique<Layout>(definition, *m_source, options))
{
}

ReportGenerator::~ReportGenerator() = default;

bool ReportGenerator::layOut(int pages)
{
    return m_layout->layOut(pages);
}

void ReportGenerator::finish()
{
    // Asks for a page count no report reaches, so layout runs to Done; halving keeps the target
    // sum in layOut from overflowing.
    m_layout->layOut(std::numeric_limits<qint64>::max() / 2);
}

bool ReportGenerator::finished() const
{
    return m_layout->finished();
}

int ReportGenerator::pageCount() const
{
    return m_layout->document()->pageCount();
}

std::shared_ptr<ReportDocument> ReportGenerator::document() const
{
    return m_layout->document();
}

// Lays out the whole report at once; the document is shared, so it outlives the generator.
std::shared_ptr<ReportDocument> generateReport(const ReportDefinition& definition, ReportSource& source,
                                               const GenerateOptions& options)
{
    ReportGenerator generator(definition, source, options);
    generator.finish();
    return generator.document();
}

} // namespace velmora::printing

#pragma once

#include "TemplateCodec.h"

#include <QList>
#include <QString>
#include <optional>

// One attribute of a start tag, with where its value sits in the source text.
struct Fr3Attribute
{
    QString name;
    QString value; // decoded
    qsizetype nameStart = 0;
    qsizetype valueStart = 0; // first character after the opening quote
    qsizetype valueEnd = 0;   // the closing quote
    QChar quote = u'"';
};

// One element of the template, located in the source text.
struct Fr3Element
{
    QString tag;
    int parent = -1;
    int depth = 0;
    qsizetype start = 0;       // '<'
    qsizetype startTagEnd = 0; // after the start tag's '>'
    qsizetype end = 0;         // after the end tag (== startTagEnd when self-closing)
    bool selfClosing = false;
    QList<Fr3Attribute> attrs;
    QList<int> children;

    const Fr3Attribute* attr(QStringView name) const;
    QString value(QStringView name, const QString& fallback = {}) const;
    bool has(QStringView name) const { return attr(name) != nullptr; }
};

// A replacement of `removed` at `pos` by `inserted`, in the source text.
struct TextSplice
{
    qsizetype pos = 0;
    QString removed;
    QString inserted;
};

// Error of a load, with the place in the file where it was found.
struct LoadError
{
    QString message;
    qint64 line = 0;
    qint64 column = 0;
};

// A report template kept as its original text: the element tree only points into that text, and
// every edit is a splice of it, so whatever was not edited is written back byte for byte.
class TemplateDocument
{
public:
    static std::optional<TemplateDocument> fromBytes(const QByteArray& bytes, LoadError* error);
    static std::optional<TemplateDocument> load(const QString& path, LoadError* error);
    // A blank report with the designer's defaults for new reports.
    static TemplateDocument newReport();

    const QString& text() const { return m_text; }
    const TemplateCodec& codec() const { return m_codec; }
    const QList<Fr3Element>& elements() const { return m_elements; }
    const Fr3Element& element(int i) const { return m_elements.at(i); }
    int root() const { return m_elements.isEmpty() ? -1 : 0; }
    QByteArray toBytes() const { return m_codec.encode(m_text); }
    QString newline() const { return m_newline; }
    // The decimal separator most numbers of the file are written with.
    QChar decimalSeparator() const { return m_decimal; }

    // Applies splices given in any order; returns the splices that undo them. `reparsed` tells
    // whether the markup changed, so that element indices may now name other elements.
    QList<TextSplice> apply(const QList<TextSplice>& splices, bool* reparsed = nullptr);

    // Splices that make the edits; none is applied yet.
    TextSplice setAttribute(int element, const QString& name, const QString& value) const;
    TextSplice removeElement(int element) const;
    // Appends `xml` (one element, possibly over several lines joined by '\n') as the last child.
    TextSplice appendChild(int parent, const QString& xml) const;
    // Appends elements' sources as the last children of `parent`, each on a line of its own; the
    // sources are written exactly as given (lines after their first keep their own indentation).
    TextSplice appendElements(int parent, const QStringList& sources) const;
    // The element's source exactly as in the text, with `edits` (splices inside it, in the text's
    // positions, such as setAttribute's) made.
    QString elementText(int element, const QList<TextSplice>& edits = {}) const;
    // The element's source, re-indented to start at column 0, lines joined by '\n'.
    QString elementSource(int element) const;
    QString indentOf(int element) const;

    QString escape(const QString& value, QChar quote = u'"') const;

    // Writes to `path` through a temporary file renamed over it, keeping the file it replaces as
    // `path` + ".bak". On failure nothing at `path` changes.
    enum class SaveResult
    {
        Saved,
        FolderNotWritable,
        Failed
    };
    SaveResult save(const QString& path, QString* error) const;
    static QString backupPath(const QString& path) { return path + QStringLiteral(".bak"); }

    int findByName(const QString& name) const;

private:
    bool parse(LoadError* error);
    qsizetype scanStartTag(qsizetype start, Fr3Element& element) const;
    // The element whose start tag holds the range strictly inside its attributes, -1 if none.
    int startTagOwning(qsizetype from, qsizetype to) const;
    // Inserts `block` (already indented, lines joined by the file's newline) as the last child.
    TextSplice appendBlock(int parent, const QString& block) const;
    QString childIndent(int parent) const;
    static QString decodeValue(QStringView raw);

    QString m_text;
    TemplateCodec m_codec;
    QList<Fr3Element> m_elements;
    QString m_newline = QStringLiteral("\r\n");
    QChar m_decimal = u',';
};

#pragma once

#include <QByteArray>
#include <QString>

// How a template's bytes turn into text and back. Every codec chosen here maps the file's bytes
// losslessly, so writing the text back with it gives the original bytes.
class TemplateCodec
{
public:
    enum class Kind
    {
        Utf8,
        Utf16LE,
        Utf16BE,
        Windows1252
    };

    Kind kind = Kind::Utf8;
    QByteArray bom;        // the byte-order mark the file started with, written back the same
    QString declared;      // the encoding named in the XML declaration, empty when none
    bool mismatch = false; // the bytes were not in the declared encoding

    // Picks the codec from the byte-order mark, the declaration and the bytes themselves.
    static TemplateCodec detect(const QByteArray& bytes);
    static QString declaredEncoding(const QByteArray& bytes);

    QString decode(const QByteArray& bytes) const;
    QByteArray encode(const QString& text) const;
    bool canEncode(QChar c) const;
    QString name() const;
};

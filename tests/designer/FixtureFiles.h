/*
 * Lists the .fr3 templates in two folders fixed at build time by the FR3_FIXTURES and
 * DESIGNER_FIXTURES macros, each list sorted by file name, and reads or writes whole files as
 * bytes. readBytes gives an empty array both for a file it cannot open and for an empty file.
 * writeBytes succeeds only when the file opens and every byte is written.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QStringList>

// Templates written by another tool's users, kept beside the repository, and the hand-written ones.
inline QStringList sharedTemplates()
{
    const QDir dir(QStringLiteral(FR3_FIXTURES));
    QStringList files;
    for (const auto& name : dir.entryList({QStringLiteral("*.fr3")}, QDir::Files, QDir::Name))
        files << dir.filePath(name);
    return files;
}

inline QStringList handTemplates()
{
    const QDir dir(QStringLiteral(DESIGNER_FIXTURES));
    QStringList files;
    for (const auto& name : dir.entryList({QStringLiteral("*.fr3")}, QDir::Files, QDir::Name))
        files << dir.filePath(name);
    return files;
}

inline QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

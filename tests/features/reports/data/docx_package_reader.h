// A reader of the word-processing packages the sales register writes: the ZIP entries in
// order, and word/document.xml as paragraphs, tables, rows and cells with their looks.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tarvello::test {

struct DocxParagraph
{
    QString text;
    QString colour;
    QString align;
    int size = 0;
    int before = -1;
    int after = -1;
    bool bold = false;
    bool italic = false;
    bool preserve = false;
};

struct DocxCell
{
    QString fill;
    int width = 0;
    int span = 0;
    QList<DocxParagraph> paragraphs;
    QString text() const; // the paragraphs' texts joined by line feeds
};

struct DocxRow
{
    bool header = false;
    QList<DocxCell> cells;
};

struct DocxTable
{
    int width = 0;
    QStringList borders; // "top single 6 005C48", in the order written
    QList<DocxRow> rows;
};

struct DocxDocument
{
    QList<DocxParagraph> paragraphs; // those directly in the body
    QList<DocxTable> tables;
    QString pageSize; // "12240x15840"
    QString margins; // "top right bottom left header footer gutter"
};

struct DocxPackage
{
    QStringList names; // the ZIP entries in stored order
    QList<QByteArray> contents;
    QByteArray entry(const QString &name) const;
};

// Unzips `bytes`; a damaged archive fails the calling test through the thrown error.
DocxPackage unzipPackage(const QByteArray &bytes);
// Empty when `xml` is well-formed; else the parser's message and line.
QString xmlError(const QByteArray &xml);
// Parses word/document.xml; the error (if any) goes to `error`.
DocxDocument readDocument(const QByteArray &xml, QString *error = nullptr);

} // namespace tarvello::test

/*
 * Answers the delete list's cells from stored texts; a row out of range, or a column its row
 * lacks, yields an empty text instead of an invalid access.
 */
#include "Forms/Preview/DeleteMails/DeleteMailsRows.h"

#include <QApplication>
#include <QPalette>

int DeleteMailsRows::getImageIndex(int /*row*/, int /*column*/) { return -1; }

QString DeleteMailsRows::getText(int row, int column)
{
    if (row < 0 || row >= count())
        return {};
    return rows[size_t(row)].value(column);
}

QColor DeleteMailsRows::getBackgroundColor(int /*row*/) { return QApplication::palette().color(QPalette::Base); }

FontStyles DeleteMailsRows::getFontStyle(int /*row*/) { return {}; }

int DeleteMailsRows::getSelected(int /*row*/) { return -1; }

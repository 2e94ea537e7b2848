#pragma once

#include "Forms/ListView/BaseListViewController.h"

#include <QStringList>

#include <vector>

// The rows of the delete dialog's list: account, sender and subject as texts.
class DeleteMailsRows : public BaseListViewController
{
public:
    void clear() { rows.clear(); }
    void add(const QStringList &texts) { rows.push_back(texts); }
    int count() const { return int(rows.size()); }

    int getImageIndex(int row, int column) override;
    QString getText(int row, int column) override;
    QColor getBackgroundColor(int row) override;
    FontStyles getFontStyle(int row) override;
    int getSelected(int row) override;

private:
    std::vector<QStringList> rows;
};

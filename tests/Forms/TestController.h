#pragma once

#include "Forms/Base/BaseController.h"
#include "Forms/Base/TBaseForm.h"

#include <QCoreApplication>
#include <QEvent>

// A controller whose form is a plain TBaseForm; counts the forms it made.
class TestController : public BaseController
{
public:
    explicit TestController(QString title = QStringLiteral("Test window")) : title(std::move(title)) {}

    int created = 0;

protected:
    void createForm() override
    {
        if (getForm())
            return;
        auto *form = new TBaseForm(nullptr);
        form->setWindowTitle(title);
        form->resize(200, 100);
        setForm(form);
        ++created;
    }

private:
    QString title;
};

// Lets the forms released by a hide go.
inline void processReleases() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

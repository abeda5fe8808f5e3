/*
 * Puts a loaded help document in a dialog: a list of topic titles beside a browser that shows one
 * topic as HTML. Picking a row and clicking a topic: link both go through ShowTopic. ShowTopic
 * finds the topic by id, renders it with TopicHtml, remembers the id and keeps the list row in
 * step. OpenHelpFile loads a file and either shows a window that frees itself when closed or
 * explains the failure in a warning box.
 */
#include "product/tessaly/HelpWindow.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace tessaly {

HelpWindow::HelpWindow(HelpDocument doc, QWidget* parent) : QDialog(parent), doc_(std::move(doc))
{
    setWindowTitle(QString::fromStdString(doc_.Title));
    auto* split = new QSplitter(this);
    topics_ = new QListWidget(split);
    // Rows are added in the order of doc_.Topics, so row i always stands for Topics[i], which both
    // the row handler and ShowTopic rely on.
    for (const HelpTopic& t : doc_.Topics) topics_->addItem(QString::fromStdString(t.Title));
    text_ = new QTextBrowser(split);
    // Links lead to other topics of the file; nothing outside it is opened.
    text_->setOpenLinks(false);
    text_->document()->setDefaultStyleSheet("h2 { color: #2E6F95; } a { color: #2E6F95; }");
    split->addWidget(topics_);
    split->addWidget(text_);
    // Index 1 is the text browser; it takes three parts of any extra width to the list's one.
    split->setStretchFactor(1, 3);
    auto* close = new QPushButton(tr("Close"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(split);
    layout->addLayout(buttons);
    resize(720, 480);
    split->setSizes({200, 520});

    connect(topics_, &QListWidget::currentRowChanged, this, [this](int row) {
        // Row -1 (no selection) and rows outside the topic list are ignored.
        if (row >= 0 && row < static_cast<int>(doc_.Topics.size())) ShowTopic(doc_.Topics[static_cast<size_t>(row)].Id);
    });
    connect(text_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        // A link such as topic:intro has the path "intro", which is looked up as a topic id. Links
        // with any other scheme do nothing.
        if (url.scheme() == "topic") ShowTopic(url.path().toStdString());
    });
    // The first topic is shown on opening, and ShowTopic also selects row 0 to match.
    ShowTopic(doc_.Topics.front().Id);
}

bool HelpWindow::ShowTopic(const std::string& id)
{
    // The search is linear and the first topic with a matching id wins. An unknown id leaves the
    // text and current_ as they were.
    for (size_t i = 0; i < doc_.Topics.size(); ++i) {
        if (doc_.Topics[i].Id != id) continue;
        current_ = id;
        text_->setHtml(QString::fromStdString(TopicHtml(doc_.Topics[i])));
        // The row is set only when it differs. Setting it fires currentRowChanged, which calls
        // back here for the same topic, and that inner call finds the row already right and stops.
        if (topics_->currentRow() != static_cast<int>(i)) topics_->setCurrentRow(static_cast<int>(i));
        return true;
    }
    return false;
}

HelpWindow* OpenHelpFile(const std::string& path, QWidget* parent)
{
    HelpDocument doc;
    std::string error;
    if (!LoadHelpFile(path, doc, error)) {
        QMessageBox::warning(parent, QObject::tr("Tessaly Help"),
                             QObject::tr("The help file\n%1\ncannot be shown: %2\n\nInstall Tessaly v1.1 again to repair it.")
                                 .arg(QString::fromStdString(path), QString::fromStdString(error)));
        // The warning box is modal, so null is returned only after the user has closed it.
        return nullptr;
    }
    auto* w = new HelpWindow(std::move(doc), parent);
    // The window deletes itself when closed, so the returned pointer must not be kept past that.
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setObjectName("HelpWindow");
    w->show();
    return w;
}

}  // namespace tessaly

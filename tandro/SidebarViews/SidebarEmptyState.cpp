/*
 * Works out why a file list has no rows and shows a symbol, a title and a description for it. The
 * model's state is first copied into a SidebarEmptyContext, from which the static functions pick
 * the reason and its texts without touching a widget. setContext stores the reason and fills the
 * labels; a palette change later redraws the symbol from that stored reason.
 */
#include "tandro/SidebarViews/SidebarEmptyState.h"

#include "TandroKit/Files/FileNameDisplay.h"
#include "TandroKit/Foundation/Strings.h"
#include "tandro/SidebarViews/SidebarSymbols.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace tandro {

SidebarEmptyContext SidebarEmptyContext::of(const FileListModel &model)
{
    SidebarEmptyContext context;
    const FileListFilter filter = model.listFilter();
    // The status is copied into the context, so the context does not depend on the local filter
    // once this function returns.
    if (const SidebarGitStatus *status = filter.gitChangeFilter(model.entriesDirectory()))
        context.activeGitChangeFilter = *status;
    context.filterText = model.transient().filterText();
    // A throwaway entry, made so that the name is derived from the path by the same code as a
    // row's name.
    context.directoryName = FileListEntry{model.currentDirectory(), {}, {}, 0, {}}.name();
    context.didFailEnumeration = model.didFailListing();
    context.hasLoadedEntries = model.hasLoadedEntries();
    return context;
}

std::optional<SidebarEmptyState::Reason> SidebarEmptyState::reason(const SidebarEmptyContext &context)
{
    // Before a first listing has loaded nothing is known to be empty, so no reason is given and no
    // placard flashes up.
    if (!context.hasLoadedEntries)
        return std::nullopt;
    // Tested before the filters: after a failed listing, blaming a filter for the missing rows
    // would mislead.
    if (context.didFailEnumeration)
        return Reason::enumerationFailed;
    const bool named = !context.filterText.isEmpty(); // blanks count as typed
    if (context.activeGitChangeFilter)
        return named ? Reason::bothFilters : Reason::changedFilesOnly;
    return named ? Reason::nameFilter : Reason::empty;
}

QString SidebarEmptyState::titleKey(Reason reason)
{
    switch (reason) {
    case Reason::enumerationFailed:
        return QStringLiteral("folder.enumerationFailed");
    case Reason::empty:
        return QStringLiteral("sidebar.empty");
    case Reason::changedFilesOnly:
        return QStringLiteral("sidebar.empty.changedFilesOnly");
    case Reason::nameFilter:
        return QStringLiteral("sidebar.empty.nameFilter");
    case Reason::bothFilters:
        return QStringLiteral("sidebar.empty.bothFilters");
    }
    return {};
}

QString SidebarEmptyState::symbolName(Reason reason)
{
    switch (reason) {
    case Reason::enumerationFailed:
        return QStringLiteral("exclamationmark.triangle");
    case Reason::empty:
        return QStringLiteral("doc.questionmark");
    case Reason::changedFilesOnly:
        return QStringLiteral("arrow.triangle.branch");
    case Reason::nameFilter:
    case Reason::bothFilters:
        return QStringLiteral("line.3.horizontal.decrease.circle");
    }
    return {};
}

QString SidebarEmptyState::description(Reason reason, const SidebarEmptyContext &context)
{
    if (reason == Reason::empty)
        return displayedFileName(context.directoryName); // the folder's own name, never translated
    // The description's key extends the title's: nameFilter gives
    // "sidebar.empty.nameFilter.description". A new reason needs both strings.
    return localized(titleKey(reason) + QStringLiteral(".description"));
}

SidebarEmptyState::SidebarEmptyState(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(6);
    // This stretch and the equal one after the labels keep the group vertically centred.
    layout->addStretch(1);
    m_image = new QLabel(this);
    m_image->setAlignment(Qt::AlignCenter);
    m_title = new QLabel(this);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.1);
    m_title->setFont(titleFont);
    m_description = new QLabel(this);
    m_description->setTextFormat(Qt::PlainText); // a folder's name may look like markup
    m_description->setAlignment(Qt::AlignCenter);
    m_description->setWordWrap(true);
    m_description->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(m_image);
    layout->addWidget(m_title);
    layout->addWidget(m_description);
    layout->addStretch(1);
    hide();
}

void SidebarEmptyState::setContext(const SidebarEmptyContext &context)
{
    // Stored even when there is no reason, so shownReason() is then empty and drawImage() does
    // nothing. It must be set before drawImage(), which reads it.
    m_reason = reason(context);
    if (!m_reason) {
        hide();
        return;
    }
    drawImage();
    m_title->setText(localized(titleKey(*m_reason)));
    m_description->setText(description(*m_reason, context));
    show();
}

void SidebarEmptyState::drawImage()
{
    // A palette change can arrive while no reason is set; there is no symbol to draw then.
    if (m_reason)
        m_image->setPixmap(SidebarSymbols::pixmap(symbolName(*m_reason), 32, palette().color(QPalette::PlaceholderText),
                                                  devicePixelRatioF()));
}

void SidebarEmptyState::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Light to dark and back: the symbol is a picture, drawn again.
    if (event->type() == QEvent::PaletteChange)
        drawImage();
}

} // namespace tandro

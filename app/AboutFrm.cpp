/*
 * Builds a dialog of labels in code and fills it from the running program's version data. The
 * constructor makes the widgets and layouts first, then has a TInfoVersion read the data and hands
 * it to ShowVersion, which writes into labels that must already exist. ShowVersion may be called
 * again with other version data. The web link is set once, in the constructor, from an address
 * fixed at build time.
 */
#include "app/AboutFrm.h"

#include "core/app/InfVer.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#ifndef OL_WEB_SITE
// QStringLiteral in WebSiteAddress needs a string literal, so the macro must expand to one even
// when the build does not define it.
#define OL_WEB_SITE ""
#endif

TAboutBox::TAboutBox(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    setFont(QApplication::font());

    auto *upper = new QWidget(this);
    upper->setObjectName(QStringLiteral("UpperPanel"));
    SloganLabel = new QLabel(QStringLiteral("SQL for every database you work with"), upper);
    AppNameLabel = new QLabel(upper);
    AppNameLabel->setObjectName(QStringLiteral("AppNameLabel"));
    // `big` is a copy, so the changes reach the label through setFont alone. A 9-point font
    // becomes 18 points.
    QFont big = AppNameLabel->font();
    big.setPointSizeF(big.pointSizeF() * 2);
    big.setBold(true);
    big.setItalic(true);
    AppNameLabel->setFont(big);
    Image1 = new QLabel(upper);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignCenter);
    // A compiled-in picture; should it not decode (no image plug-in for its
    // format), the box opens without it.
    const QImage logo(QStringLiteral(":/OLLOGO_1"));
    if (logo.isNull())
        Image1->hide();
    else
        Image1->setPixmap(QPixmap::fromImage(logo.scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    auto *upperText = new QVBoxLayout;
    upperText->addWidget(AppNameLabel);
    upperText->addWidget(SloganLabel);
    upperText->addStretch();
    auto *upperLayout = new QHBoxLayout(upper);
    upperLayout->addLayout(upperText, 1);
    upperLayout->addWidget(Image1);

    VersionLabel = new QLabel(this);
    VersionLabel->setObjectName(QStringLiteral("VersionLabel"));
    ReleaseDateLabel = new QLabel(this);
    ReleaseDateLabel->setObjectName(QStringLiteral("ReleaseDateLabel"));
    LegalLabel = new QLabel(this);
    LegalLabel->setObjectName(QStringLiteral("LegalLabel"));
    LegalLabel->setWordWrap(true);
    WebSiteURLLabel = new QLabel(this);
    WebSiteURLLabel->setObjectName(QStringLiteral("WebSiteURLLabel"));
    WebSiteURLLabel->setOpenExternalLinks(true);
    const QString site = WebSiteAddress();
    if (site.isEmpty()) {
        WebSiteURLLabel->hide();
    } else {
        // The two-argument arg() fills both markers in one pass; chained calls would take a "%20"
        // inside the address for another marker. Escaping keeps quotes and ampersands in the
        // address from breaking the link's markup.
        WebSiteURLLabel->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(site.toHtmlEscaped(), site.toHtmlEscaped()));
    }

    auto *buttons = new QDialogButtonBox(this);
    // With RejectRole a click makes the button box emit rejected, which is connected to reject()
    // below; Escape ends the dialog the same way.
    QPushButton *close = buttons->addButton(QStringLiteral("&Close"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("CloseButton"));
    close->setDefault(true);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(upper);
    layout->addWidget(VersionLabel);
    layout->addWidget(ReleaseDateLabel);
    layout->addWidget(LegalLabel);
    layout->addWidget(WebSiteURLLabel);
    layout->addWidget(buttons);

    TInfoVersion version;
    version.Execute();
    ShowVersion(version);
}

// Major 3, minor 1 and build 204 give "Version: 3.1  Build: 204 - 64bit".
QString TAboutBox::VersionText(const TInfoVersion &Version)
{
    return QStringLiteral("Version: ") + Version.Major() + u'.' + Version.Minor() + QStringLiteral("  Build: ")
           + Version.Build() + QStringLiteral(" - 64bit");
}

QString TAboutBox::WebSiteAddress()
{
    return QStringLiteral(OL_WEB_SITE);
}

void TAboutBox::ShowVersion(const TInfoVersion &Version)
{
    AppNameLabel->setText(Version.ProductName());
    VersionLabel->setText(VersionText(Version));
    ReleaseDateLabel->setText(Version.ReleaseDate());
    // An empty date hides the label, so the layout keeps no gap for it; a later call with a date
    // shows it again.
    ReleaseDateLabel->setVisible(!Version.ReleaseDate().isEmpty());
    LegalLabel->setText(Version.LegalCopyright());
}

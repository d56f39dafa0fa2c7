/*
 * Takes the user from a described subject to a script, then to a shoot, and shows the renders in
 * progress and done. Widgets are created once by build, and refresh copies the state (busy flag,
 * error, format, duration, followed video) onto them, so code that changes this state must be
 * followed by a refresh. ecrireScript and tourner are coroutines that share m_busy, so one request
 * runs at a time. A started shoot is followed through its own document, with a periodic nudge to
 * the server, while the list below lives on a separate subscription opened by the constructor.
 * Both places draw a finished video with carteVideo.
 */
#include "campaigns/ui/video_studio_screen.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "campaigns/ui/studio_parts.h"
#include "common/services/image_cache.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/flow_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/bouton_ia.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

QLabel* vidText(const QString& text, QWidget* parent, const QString& style = {})
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    if (!style.isEmpty())
        label->setStyleSheet(style);
    return label;
}

// Asks the server to look at a render; what it finds arrives through the
// clip's document, and a failure waits for the next tick.
QCoro::Task<void> vidNudge(data::AdVideoRepository repository, QString videoId)
{
    // Both parameters are taken by value so that the coroutine's frame owns them across the wait;
    // references could dangle once the timer's callback has returned.
    try {
        co_await repository.suivre(std::move(videoId));
    } catch (...) {
    }
}

QFrame* vidCard(QWidget* parent)
{
    auto* card = new QFrame(parent);
    // The name has to be set before the style is requested, since the style's selector is built
    // from it.
    card->setObjectName(QStringLiteral("videoCard"));
    studioCardStyle(card, card->objectName(), theme::radius::l);
    return card;
}

} // namespace

// Up to 8 seconds there is nothing to warn about, and the empty result makes refresh hide the
// line. Beyond that the announced time is two minutes per clip: 3 clips read as "3 plans" and "6
// minutes".
QString VideoStudioScreen::clipLine(int duree)
{
    if (duree <= 8)
        return {};
    const int n = models::adVideoClips(duree);
    return QStringLiteral("%1 plans enchaînés, chacun repartant de la dernière image du précédent. Comptez %2 minutes "
                          "de rendu — et sachez que la continuité se dégrade un peu à chaque plan.")
        .arg(n)
        .arg(2 * n);
}

// planCourant counts from zero, hence the added one: with planCourant 0 and plans 3 the text is
// "Plan 1 sur 3". A single clip gets a sentence without numbers.
QString VideoStudioScreen::progressHeadline(const models::AdVideo& video)
{
    if (video.plans <= 1)
        return QStringLiteral("Tournage en cours…");
    return QStringLiteral("Plan %1 sur %2 en cours…").arg(video.planCourant + 1).arg(video.plans);
}

// Optional parts bring their own separator, so a missing one leaves no stray dot: 16 seconds in
// 9:16 with sound and no author gives "16 s · 9:16 · avec son".
QString VideoStudioScreen::cardLine(const models::AdVideo& video)
{
    QString line = QStringLiteral("%1 s · %2").arg(video.duree).arg(video.format);
    if (video.avecSon)
        line += QStringLiteral(" · avec son");
    if (!video.createdByName.isEmpty())
        line += QStringLiteral(" · ") + video.createdByName;
    return line;
}

// The repository is chosen from m_deps, because the parameter has already been moved from. Members
// are initialised in the order of their declaration, so m_deps must stay declared before m_repo.
VideoStudioScreen::VideoStudioScreen(Deps deps, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
    , m_repo(m_deps.repository ? *m_deps.repository : data::AdVideoRepository(m_deps.tenantId))
{
    // Filling in a default here lets the "Voir" button call ouvrirUrl without testing it.
    if (!m_deps.ouvrirUrl)
        m_deps.ouvrirUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    // The widgets must exist before the text is set, the state is drawn and the list's callbacks
    // can arrive.
    build();
    // Only an empty text is skipped: spaces are the user's own words.
    if (!m_deps.initialText.isEmpty())
        m_subject->setPlainText(m_deps.initialText);
    // The subject field triggers no redraw and build does not draw the state, so this first call
    // is what ticks the chips and gives the start button its text.
    refresh();
    // A failure of the watch is displayed like an empty list, replacing whatever cards were there.
    m_list = m_repo.watch().listen([this](const QList<models::AdVideo>& videos) { showList(videos); },
                                   [this](std::exception_ptr) { showList({}); });
}

VideoStudioScreen::~VideoStudioScreen() = default;

// Each option is a pair: the value handed to onChoose, then the label shown. The chips are not in
// a button group; refresh makes them exclusive by ticking the one whose value equals the current
// choice.
QWidget* VideoStudioScreen::chips(const QString& title, const QList<std::pair<QString, QString>>& options,
                                  const QString& name, std::function<void(const QString&)> onChoose, QWidget* parent)
{
    auto* group = new QWidget(parent);
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(0, theme::space::s, 0, 0);
    column->setSpacing(theme::space::xs);
    column->addWidget(
        vidText(title, group, QStringLiteral("font-size: %1px; font-weight: 700;").arg(theme::text::hint)));
    auto* row = new QWidget(group);
    auto* flow = new FlowLayout(row, theme::space::s);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const auto& [value, label] : options) {
        auto* chip = new QPushButton(label, row);
        chip->setObjectName(QStringLiteral("chip_") + value);
        chip->setCheckable(true);
        // These two properties are what refresh reads to know which setting a chip belongs to and
        // which value it stands for.
        chip->setProperty("chipGroup", name);
        chip->setProperty("chipValue", value);
        theme::ZeryaTheme::makeOutlined(chip);
        // A click toggles a checkable button by itself, so clicking the chip already chosen would
        // untick it. The refresh after onChoose ticks it again.
        connect(chip, &QPushButton::clicked, this, [this, onChoose, value] {
            onChoose(value);
            refresh();
        });
        m_chips << chip;
        flow->addWidget(chip);
    }
    column->addWidget(row);
    return group;
}

void VideoStudioScreen::build()
{
    const StudioPage frame =
        studioPage(this, QStringLiteral("Studio vidéo avec IA"), m_deps.showBack, m_deps.onBack, theme::space::s);
    QWidget* page = frame.page;
    QVBoxLayout* column = frame.column;

    column->addWidget(vidText(QStringLiteral("Décrivez la vidéo, relisez le script, tournez. Le rendu prend une à trois "
                                             "minutes — vous pouvez quitter cet écran, la vidéo vous attendra dans la "
                                             "liste."),
                              page));
    column->addWidget(studioStep(QStringLiteral("1"), QStringLiteral("Ce que la vidéo doit montrer"), page));
    m_subject = new QPlainTextEdit(page);
    m_subject->setObjectName(QStringLiteral("subjectField"));
    m_subject->setPlaceholderText(QStringLiteral("Un terminal de paiement posé sur le comptoir d'une boutique, un "
                                                 "client qui paie en un geste"));
    // Room for three lines of text plus 16 px: a line spacing of 17 px gives 3 × 17 + 16 = 67 px.
    m_subject->setFixedHeight(m_subject->fontMetrics().lineSpacing() * 3 + 16);
    column->addWidget(m_subject);

    column->addWidget(vidText(QStringLiteral("Ambiance (facultatif)"), page, QStringLiteral("font-weight: 600;")));
    QLabel* moodHelp = studioNote(QStringLiteral("Un modèle vidéo comprend ce qu'on VOIT : décrivez la lumière et le "
                                                 "décor plutôt qu'un sentiment."),
                                  page);
    moodHelp->setMaximumHeight(moodHelp->fontMetrics().lineSpacing() * 2 + theme::space::xs);
    column->addWidget(moodHelp);
    m_mood = new QLineEdit(page);
    m_mood->setObjectName(QStringLiteral("moodField"));
    m_mood->setPlaceholderText(QStringLiteral("Chaleureux, lumière de fin de journée"));
    column->addWidget(m_mood);

    column->addWidget(chips(QStringLiteral("Format"),
                            {{QStringLiteral("9:16"), QStringLiteral("Vertical — story")},
                             {QStringLiteral("16:9"), QStringLiteral("Horizontal")}},
                            QStringLiteral("format"), [this](const QString& v) { setFormat(v); }, page));
    QList<std::pair<QString, QString>> durations;
    // The value is the plain decimal text of the duration. setDuree parses it back, and refresh
    // compares it with QString::number(m_duree), so a unit or padding here would break the
    // ticking.
    for (const int seconds : {8, 16, 24, 32, 48, 64})
        durations.append({QString::number(seconds), QStringLiteral("%1 s").arg(seconds)});
    column->addWidget(chips(QStringLiteral("Durée"), durations, QStringLiteral("duree"),
                            [this](const QString& v) { setDuree(v); }, page));
    m_clipLine = studioNote(QString(), page);
    m_clipLine->setObjectName(QStringLiteral("clipLine"));
    column->addWidget(m_clipLine);

    // The row exists only when the screen was opened with an image. The same address is later sent
    // with the shoot by tourner.
    if (!m_deps.imageUrl.isEmpty()) {
        auto* reference = new QWidget(page);
        reference->setObjectName(QStringLiteral("referenceRow"));
        auto* row = new QHBoxLayout(reference);
        row->setContentsMargins(0, theme::space::s, 0, theme::space::s);
        auto* thumb = new QLabel(reference);
        thumb->setObjectName(QStringLiteral("referenceThumb"));
        thumb->setFixedSize(52, 52);
        thumb->setAlignment(Qt::AlignCenter);
        row->addWidget(thumb);
        row->addWidget(vidText(QStringLiteral("La vidéo partira de ce visuel : votre article restera le vôtre, au lieu "
                                              "d'être réinventé."),
                               reference),
                       1);
        // The image may arrive after the label has been destroyed, so the callback holds a guarded
        // pointer and does nothing once it is null.
        const QPointer<QLabel> target(thumb);
        auto show = [target](const QImage& image) {
            if (!target)
                return;
            // A null image stands for an address that cannot be used, or a picture that could not
            // be had, and gives the broken-image glyph.
            if (image.isNull()) {
                studioGlyph(target, u"broken_image", 28, &theme::ThemeData::hint);
                return;
            }
            // The picture is enlarged or reduced until it covers the square, then cut from the top
            // left corner. A 200 × 100 image becomes 104 × 52 and keeps its left 52 columns; a 100
            // × 200 one becomes 52 × 104 and keeps its top 52 rows.
            target->setPixmap(QPixmap::fromImage(
                image.scaled(52, 52, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation).copy(0, 0, 52, 52)));
        };
        const QUrl address(m_deps.imageUrl);
        // An address without a scheme is treated as unusable and never fetched. A cached picture
        // is shown at once, which avoids an empty thumbnail while waiting.
        if (!address.isValid() || address.scheme().isEmpty())
            show(QImage());
        else if (const std::optional<QImage> cached = services::ImageCache::instance().cached(address, 104))
            show(*cached);
        else
            services::ImageCache::instance().fetch(address, 104, thumb, show);
        column->addWidget(reference);
    }

    // This button and the next one start the same request and differ by their label; refresh shows
    // one of them at a time. Both pass false, so rewriting starts again from the subject and does
    // not send the script already in the field.
    m_ecrire = new BoutonIA([this] { ecrireScript(false); }, false, QStringLiteral("Écrire le script"),
                            QStringLiteral("Rédaction du script…"), true, true, 18, page);
    m_ecrire->setObjectName(QStringLiteral("writeScriptButton"));
    column->addWidget(m_ecrire);
    m_reecrire = new BoutonIA([this] { ecrireScript(false); }, false, QStringLiteral("Réécrire le script"),
                              QStringLiteral("Rédaction du script…"), true, true, 18, page);
    m_reecrire->setObjectName(QStringLiteral("rewriteScriptButton"));
    column->addWidget(m_reecrire);

    column->addWidget(studioStep(QStringLiteral("2"), QStringLiteral("Le script de tournage"), page));
    column->addWidget(studioNote(QStringLiteral("Vous pouvez l'écrire vous-même, ou corriger celui du modèle. C'est ce "
                                                "texte-là qui part au tournage."),
                                 page));
    m_script = new QPlainTextEdit(page);
    m_script->setObjectName(QStringLiteral("scriptField"));
    m_script->setMinimumHeight(m_script->fontMetrics().lineSpacing() * 5 + 16);
    // Typing or erasing the script swaps the write and rewrite buttons. refresh also uses widgets
    // created further down, such as m_start, so no text may be put into m_script before build has
    // ended.
    connect(m_script, &QPlainTextEdit::textChanged, this, [this] { refresh(); });
    column->addWidget(m_script);
    m_correction = new QLineEdit(page);
    m_correction->setObjectName(QStringLiteral("correctionField"));
    m_correction->setPlaceholderText(QStringLiteral("Plus lent · Plan fixe · En extérieur · Sans musique"));
    column->addWidget(m_correction);
    // Passing true sends the present script together with the correction, instead of the subject.
    m_corriger = new BoutonIA([this] { ecrireScript(true); }, false, QStringLiteral("Demander cette correction"),
                              QStringLiteral("Correction en cours…"), true, true, 18, page);
    m_corriger->setObjectName(QStringLiteral("correctionButton"));
    column->addWidget(m_corriger);

    column->addWidget(studioStep(QStringLiteral("3"), QStringLiteral("Tourner"), page));
    m_errorLine = studioErrorLine(page);
    column->addWidget(m_errorLine);
    m_start = new QPushButton(page);
    m_start->setObjectName(QStringLiteral("startButton"));
    m_start->setMinimumHeight(44);
    theme::ZeryaTheme::makeFilled(m_start);
    m_startRing = studioButtonRing(m_start);
    // The returned task is dropped: a QCoro task starts at once and runs on to its end without
    // being awaited.
    connect(m_start, &QPushButton::clicked, this, [this] { tourner(); });
    column->addWidget(m_start);

    // Holder of the followed render's card. It stays hidden until a shoot has returned an
    // identifier, and showFollowed refills it at each change.
    m_enCours = new QWidget(page);
    m_enCours->setObjectName(QStringLiteral("inProgress"));
    m_enCoursLayout = new QVBoxLayout(m_enCours);
    m_enCoursLayout->setContentsMargins(0, theme::space::s, 0, 0);
    column->addWidget(m_enCours);

    column->addWidget(studioStep(QString(), QStringLiteral("Vos vidéos"), page));
    m_liste = new QWidget(page);
    m_liste->setObjectName(QStringLiteral("videoList"));
    m_listeLayout = new QVBoxLayout(m_liste);
    m_listeLayout->setContentsMargins(0, 0, 0, 0);
    m_listeLayout->setSpacing(theme::space::s);
    column->addWidget(m_liste);
    column->addStretch(1);
    // Puts the "no video" line in place until the watch delivers its first list.
    showList({});
}

// Answers with the label of the button that refresh shows, by making the same test on the script.
QString VideoStudioScreen::scriptButtonLabel() const
{
    return m_script->toPlainText().isEmpty() ? m_ecrire->text() : m_reecrire->text();
}

void VideoStudioScreen::refresh()
{
    // The text is not trimmed here, so a script made of spaces alone already counts as written and
    // brings up the rewrite button.
    const bool rewrite = !m_script->toPlainText().isEmpty();
    m_ecrire->setVisible(!rewrite);
    m_reecrire->setVisible(rewrite);
    m_ecrire->setBusy(m_busy);
    m_reecrire->setBusy(m_busy);
    m_corriger->setBusy(m_busy);
    for (QPushButton* chip : std::as_const(m_chips)) {
        // Both settings are compared as text: a duration of 16 matches the chip whose value is
        // "16". setChecked does not emit clicked, so ticking from here cannot call refresh again.
        const QString current = chip->property("chipGroup").toString() == u"format" ? m_format : QString::number(m_duree);
        chip->setChecked(chip->property("chipValue").toString() == current);
        chip->setEnabled(!m_busy);
    }
    const QString clips = clipLine(m_duree);
    m_clipLine->setText(clips);
    m_clipLine->setVisible(!clips.isEmpty());
    setStudioError(m_errorLine, m_error);
    m_start->setText(QStringLiteral("Tourner %1 secondes").arg(m_duree));
    // The icon gives way to the ring, which is laid over the same side of the button.
    m_start->setIcon(m_busy ? QIcon() : icons::icon(u"movie", theme::onBrandRed(), 18));
    m_start->setEnabled(!m_busy);
    m_startRing->setVisible(m_busy);
    m_enCours->setVisible(!m_videoId.isEmpty());
}

// A text that is not a number falls back to 8 seconds. Like setFormat, it only stores the choice;
// the chip's click handler does the redraw.
void VideoStudioScreen::setDuree(const QString& value)
{
    bool ok = false;
    const int seconds = value.toInt(&ok);
    m_duree = ok ? seconds : 8;
}

void VideoStudioScreen::setFormat(const QString& value)
{
    m_format = value;
}

// With reprise false, asks for a new script from the subject; with reprise true, asks for the
// present script to be changed as the correction line says. Each case refuses to start without its
// own text and explains why in the error line.
QCoro::Task<void> VideoStudioScreen::ecrireScript(bool reprise)
{
    if (m_busy)
        co_return;
    const QString sujet = m_subject->toPlainText().trimmed();
    const QString consigne = m_correction->text().trimmed();
    if (!reprise && sujet.isEmpty()) {
        m_error = QStringLiteral("Dites ce que la vidéo doit montrer.");
        refresh();
        co_return;
    }
    if (reprise && consigne.isEmpty()) {
        m_error = QStringLiteral("Dites ce qu'il faut changer.");
        refresh();
        co_return;
    }
    data::AdVideoScriptRequest request;
    // A correction leaves the subject empty and carries the earlier script and the instruction
    // instead, whereas the mood, duration and format go along in both cases.
    request.sujet = reprise ? QString() : sujet;
    request.ambiance = m_mood->text().trimmed();
    request.duree = m_duree;
    request.format = m_format;
    if (reprise) {
        request.precedent = m_script->toPlainText().trimmed();
        request.consigne = consigne;
    }
    m_busy = true;
    m_error.clear();
    refresh();

    // The screen can be closed while the answer is awaited. The guarded pointer notices it, and
    // the local copy of the repository keeps the call independent of the destroyed member.
    QPointer<VideoStudioScreen> self(this);
    const data::AdVideoRepository repository = m_repo;
    std::optional<QString> script;
    QString failure;
    try {
        script = co_await repository.script(std::move(request));
    } catch (...) {
        // The failure is only stored here, so success and failure share one path that clears the
        // busy flag and redraws.
        failure = failureText(std::current_exception());
    }
    // Has to stay ahead of the first use of a member after the wait, since the screen may no
    // longer exist.
    endIfGone(self);
    m_busy = false;
    if (script) {
        // Setting the text emits textChanged and therefore runs refresh at once, by which time
        // m_busy is already false. The correction is cleared on success only, so a failed one can
        // be sent again without retyping.
        m_script->setPlainText(*script);
        m_correction->clear();
    }
    else
        m_error = failure;
    refresh();
}

// Sends the script as it stands in the field, whether typed by hand or written by the model. On
// failure m_videoId keeps its value, so a render followed earlier stays on display.
QCoro::Task<void> VideoStudioScreen::tourner()
{
    if (m_busy)
        co_return;
    const QString script = m_script->toPlainText().trimmed();
    // The length is measured after trimming, so surrounding blanks do not help a short script
    // through. QString counts UTF-16 units, which makes one emoji count as two or more.
    if (script.size() < kMinScriptLength) {
        m_error = QStringLiteral("Le script est trop court.");
        refresh();
        co_return;
    }
    m_busy = true;
    m_error.clear();
    refresh();

    QPointer<VideoStudioScreen> self(this);
    const data::AdVideoRepository repository = m_repo;
    std::optional<QString> id;
    QString failure;
    try {
        id = co_await repository.tourner(script, m_duree, m_format, m_deps.imageUrl);
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    endIfGone(self);
    m_busy = false;
    if (id) {
        // Set before the closing refresh, which shows the progress panel as soon as this
        // identifier is not empty.
        m_videoId = *id;
        demarrerRelance(*id);
    }
    else
        m_error = failure;
    refresh();
}

// Follows one render through two channels: the watch on its document brings the changes to
// display, while the timer only prompts the server to check the render.
void VideoStudioScreen::demarrerRelance(const QString& videoId)
{
    // The timer and the watch of an earlier shoot are dropped and its card removed first, so the
    // panel never mixes two videos.
    m_relance = {};
    m_followed = {};
    clearLayout(m_enCoursLayout);
    try {
        // The catch below deals with an exception thrown while subscribing. An error reported
        // later by the watch goes to the empty callback and leaves the last card standing.
        m_followed = m_repo.watchUn(videoId).listen(
            [this](const std::optional<models::AdVideo>& video) { showFollowed(video); }, [](std::exception_ptr) {});
    } catch (...) {
        // An identifier that names no document of the collection: nothing to follow.
        return;
    }
    const data::AdVideoRepository repository = m_repo;
    // The timer's callback captures copies and not the screen, as vidNudge needs nothing else.
    m_relance = Clock::current().periodic(kRelanceMs, [repository, videoId] { vidNudge(repository, videoId); });
}

// Rebuilds the panel from nothing at each change of the document and emits redrawn on every path,
// including the one where there is no document and the panel stays empty.
void VideoStudioScreen::showFollowed(const std::optional<models::AdVideo>& video)
{
    clearLayout(m_enCoursLayout);
    if (!video) {
        emit redrawn();
        return;
    }
    // Once the render is over, whether it succeeded or not, the nudges stop and the ordinary card
    // takes the place of the progress. The watch itself is kept, so a later change of the document
    // is still drawn.
    if (!video->enCours()) {
        m_relance = {};
        m_enCoursLayout->addWidget(carteVideo(*video, m_enCours));
        emit redrawn();
        return;
    }
    QFrame* card = vidCard(m_enCours);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::m);
    auto* head = new QHBoxLayout;
    // A single clip offers no steps to count and gets a turning ring; several clips get the bar
    // below.
    if (video->plans <= 1) {
        auto* ring = new ProgressRing(18, 2, card);
        head->addWidget(ring);
    }
    QLabel* headline = vidText(progressHeadline(*video), card, QStringLiteral("font-weight: 700;"));
    headline->setObjectName(QStringLiteral("progressHeadline"));
    head->addWidget(headline, 1);
    column->addLayout(head);
    if (video->plans > 1) {
        auto* progress = new QProgressBar(card);
        progress->setObjectName(QStringLiteral("clipProgress"));
        progress->setTextVisible(false);
        progress->setMaximumHeight(4);
        progress->setRange(0, video->plans);
        // The bar shows the clips finished, one less than the headline's number: with planCourant
        // 1 of 3 it stands at 1 while the headline reads "Plan 2 sur 3". The bounds keep a stray
        // value inside the range, so 5 of 3 gives 3.
        progress->setValue(qBound(0, video->planCourant, video->plans));
        column->addWidget(progress);
        column->addWidget(studioNote(QStringLiteral("Environ deux minutes par plan. Vous pouvez quitter cet écran : la "
                                                    "vidéo se termine sans vous et vous attendra ici."),
                                     card));
    }
    else
        column->addWidget(studioNote(QStringLiteral("Une à trois minutes. Vous pouvez quitter cet écran, la vidéo vous "
                                                    "attendra ici."),
                                     card));
    m_enCoursLayout->addWidget(card);
    emit redrawn();
}

// Replaces all the cards at each call, in the order received, so nothing may hold on to a card
// between two lists.
void VideoStudioScreen::showList(const QList<models::AdVideo>& videos)
{
    clearLayout(m_listeLayout);
    if (videos.isEmpty()) {
        QLabel* empty = studioNote(QStringLiteral("Aucune vidéo pour l'instant."), m_liste);
        empty->setObjectName(QStringLiteral("emptyList"));
        m_listeLayout->addWidget(empty);
    }
    for (const models::AdVideo& video : videos)
        m_listeLayout->addWidget(carteVideo(video, m_liste));
    emit redrawn();
}

// Draws a video in one of three states: ready, failed, or waiting when it is neither. The ready
// state adds the actions, the failed one its reason.
QWidget* VideoStudioScreen::carteVideo(const models::AdVideo& video, QWidget* parent)
{
    QFrame* card = vidCard(parent);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    auto* icon = new QLabel(card);
    icon->setObjectName(QStringLiteral("statusIcon"));
    const QString glyph = video.pret() ? QStringLiteral("play_circle")
                          : video.echec() ? QStringLiteral("error")
                                          : QStringLiteral("hourglass_empty");
    // Records the glyph's name on the label, where it can be read back without examining the
    // drawing.
    icon->setProperty("glyph", glyph);
    icons::setGlyph(icon, glyph, theme::brandRed(), 26);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    QLabel* line = vidText(cardLine(video), card, QStringLiteral("font-weight: 700;"));
    line->setObjectName(QStringLiteral("cardLine"));
    column->addWidget(line);
    auto* script = new QLabel(card);
    script->setObjectName(QStringLiteral("cardScript"));
    script->setWordWrap(true);
    script->setText(video.script);
    // Shows about three lines of the script, and a longer one is cut off so that the cards stay of
    // similar height.
    script->setMaximumHeight(script->fontMetrics().lineSpacing() * 3 + 2);
    column->addWidget(script);
    if (video.echec()) {
        QLabel* reason = vidText(QStringLiteral("Échec : ") + video.raison, card,
                                 QStringLiteral("color: %1;").arg(theme::css(theme::brandRed())));
        reason->setObjectName(QStringLiteral("cardFailure"));
        column->addWidget(reason);
    }
    if (video.pret()) {
        // The warning concerns finished videos made without a starting image, where the product
        // shown was invented by the model.
        if (!video.avecImage) {
            QLabel* warning = vidText(QStringLiteral("Composé sans visuel de départ : le produit montré est une "
                                                     "recréation, pas le vôtre. Vérifiez avant de publier."),
                                      card, QStringLiteral("color: %1;").arg(theme::css(theme::warningOrange())));
            warning->setObjectName(QStringLiteral("cardWarning"));
            column->addWidget(warning);
        }
        auto* actions = new QHBoxLayout;
        auto* voir = new QPushButton(QStringLiteral("Voir"), card);
        voir->setObjectName(QStringLiteral("watchButton"));
        theme::ZeryaTheme::makeTextButton(voir);
        // The handlers run long after this call, when the reference to the video may be gone, so
        // they capture their own copy of the address.
        const QString url = video.url;
        connect(voir, &QPushButton::clicked, this, [this, url] { m_deps.ouvrirUrl(QUrl(url)); });
        actions->addWidget(voir);
        auto* copy = new QToolButton(card);
        copy->setObjectName(QStringLiteral("copyLink"));
        copy->setToolTip(QStringLiteral("Copier le lien"));
        studioIcon(copy, u"link", 20, &theme::ThemeData::onSurface);
        copy->setAutoRaise(true);
        connect(copy, &QToolButton::clicked, this, [this, url] {
            QGuiApplication::clipboard()->setText(url);
            SnackBar::showMessage(this, QStringLiteral("Lien copié ✅"), SnackKind::Success, 2000);
        });
        actions->addWidget(copy);
        actions->addStretch(1);
        column->addLayout(actions);
    }
    row->addLayout(column, 1);
    return card;
}

} // namespace zerya::ui

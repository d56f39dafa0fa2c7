#pragma once

// "Écrire une annonce": the AI writes the hook, the WhatsApp message and the
// e-mail of a promotion from a catalogue article or a one-line description;
// the user corrects them by hand or asks for a rewrite, has visuals composed,
// then hands everything to the campaign composer or the video studio (opened
// by name). Everything lives in memory: leaving the screen loses it. The
// flows are the writer's (state/ad_copy_writer.h).

#include "base/stream.h"
#include "campaigns/state/ad_copy_writer.h"
#include "common/models/catalog_item.h"
#include "session/app_context.h"
#include "widgets/sheets/product_picker_sheet.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

class QAbstractButton;
class QButtonGroup;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace zerya::ui {

class BoutonIA;

using state::AdCopyWriterState;
using state::AdLangue;
using state::AdObjectif;
using state::AdObjectifInfo;

class AdCopyScreen : public QWidget {
    Q_OBJECT
public:
    // In chip order.
    static const QList<AdObjectifInfo>& objectifs() { return state::AdCopyWriter::objectifs(); }
    static const QList<AdLangue>& langues() { return state::AdCopyWriter::langues(); }
    // "Carré — fil Facebook"…; an unknown format as it is.
    static QString formatLabel(const QString& forme) { return state::AdCopyWriter::formatLabel(forme); }
    // The URL of the first image of that format, if any.
    static std::optional<QString> imageOf(const models::AdVisuelsResultat& visuals, const QString& forme)
    {
        return state::AdCopyWriter::imageOf(visuals, forme);
    }

    using PickedFile = state::AdCopyWriter::PickedFile;

    struct Deps {
        QString tenantId; // empty: no workspace
        data::AdCopyRepository repository;
        // None: the workspace's branches.
        std::function<QCoro::Task<QList<models::City>>()> loadBranches;
        // None: the workspace's live catalogue.
        std::function<Stream<QList<models::CatalogItem>>()> catalogue;
        // None: the system's file dialog. Empty: cancelled.
        std::function<std::optional<PickedFile>(QWidget* parent, const QStringList& extensions)> pickFile;
        // None: the workspace's object storage.
        std::function<QCoro::Task<QString>(QByteArray bytes, QString fileName, QString folder, QString contentType,
                                           QString tenantId)>
            upload;
        std::function<QCoro::Task<void>(std::optional<QString> url)> deleteMedia;
        state::AppContext context; // handed to the screens opened from here
        bool showBack = true;
        std::function<void()> onBack;
    };

    explicit AdCopyScreen(Deps deps, QWidget* parent = nullptr);
    ~AdCopyScreen() override;

    const AdCopyWriterState& state() const { return m_writer->state(); }

    // The operations behind the controls: the picker's completes once the
    // choice is made; the others start the writer's flows.
    QCoro::Task<void> choisirArticle();
    void joindre();
    void retirerMedia();
    void generer();
    void reprendre();
    void composerVisuels();
    void ouvrirCompositeur(const QString& channel);
    void ouvrirStudioVideo();

signals:
    // After every change of the state (tests wait on it).
    void changed();

private:
    // Puts the copy received in the fields.
    void poser(const models::AdCopy& copy, bool rewrite);
    void refresh();
    void rebuildBranches();
    void rebuildVisuals();
    void showMediaTile();
    QWidget* buildPage();
    QWidget* buildIntro(QWidget* parent);
    QWidget* buildMedia(QWidget* parent);
    QWidget* buildChipRow(const QString& name, const QString& title, const QString& help, QWidget* parent,
                          QWidget** strip);
    QWidget* buildTextCard(const QString& name, const QString& icon, const QString& title, const QString& help,
                           QWidget* field, QWidget* parent);
    QWidget* buildCorrection(QWidget* parent);
    QWidget* buildVisualsCard(QWidget* parent);
    QWidget* buildLaunchCard(QWidget* parent);
    QPushButton* chip(const QString& label, const QString& name, QWidget* parent);

    Deps m_deps;
    state::AdCopyWriter* m_writer = nullptr;

    QButtonGroup* m_modes = nullptr;
    QAbstractButton* m_articleSegment = nullptr;
    QAbstractButton* m_describeSegment = nullptr;
    QLabel* m_modeHelp = nullptr;
    QPushButton* m_articleButton = nullptr;
    QWidget* m_describeBlock = nullptr;
    QLineEdit* m_description = nullptr;
    QPlainTextEdit* m_mustSay = nullptr;
    QToolButton* m_mediaTile = nullptr;
    QLabel* m_mediaHelp = nullptr;
    QPushButton* m_removeMedia = nullptr;
    QList<QPushButton*> m_objectifChips;
    QWidget* m_branchRow = nullptr;
    QWidget* m_branchStrip = nullptr;
    QList<QPushButton*> m_branchChips;
    QList<QPushButton*> m_langueChips;
    QLabel* m_error = nullptr;
    BoutonIA* m_generate = nullptr;
    QWidget* m_results = nullptr;
    QPlainTextEdit* m_hook = nullptr;
    QPlainTextEdit* m_whatsapp = nullptr;
    QLineEdit* m_subject = nullptr;
    QPlainTextEdit* m_email = nullptr;
    QLineEdit* m_correction = nullptr;
    QPushButton* m_rewrite = nullptr;
    QLineEdit* m_scene = nullptr;
    QPushButton* m_compose = nullptr;
    QLabel* m_composingNote = nullptr;
    QVBoxLayout* m_visualsBox = nullptr;
    QLabel* m_noSquare = nullptr;
    QString m_tileShows; // the medium URL the tile shows, to load each picture once
};

} // namespace zerya::ui

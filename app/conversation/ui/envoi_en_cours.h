#pragma once

// The upload still under way inside an outgoing media bubble: a progress
// ring with cancel, pause or resume, the amount sent out of the total, and a
// preview under a dark veil for pictures and videos. It only reads the
// upload registry and the device's unfinished uploads, and asks the registry
// to pause or resume. An upload that this device holds the file of but will
// never take up again (interrupted) offers to send it again.

#include "common/models/message.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QToolButton;
class QVariantAnimation;

namespace zerya::data {
class Transfert;
class Transferts;
} // namespace zerya::data

namespace zerya::ui {

// A ring showing a share done, or spinning while the share is unknown.
class AnneauProgression : public QWidget {
    Q_OBJECT
public:
    AnneauProgression(int size, qreal stroke, QColor color, QWidget* parent = nullptr);

    // none: spins.
    void setValeur(std::optional<double> valeur);
    std::optional<double> valeur() const { return m_valeur; }
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void syncSpin();

    qreal m_stroke;
    QColor m_color;
    std::optional<double> m_valeur;
    QVariantAnimation* m_spin;
};

// A widget over which small pieces sit at fixed places (centre, corners).
class Superposition : public QWidget {
    Q_OBJECT
public:
    enum class Place { Centre, BasGauche, BasDroite, Tout };

    explicit Superposition(QWidget* parent = nullptr);
    // The widget that gives the size; the pieces sit over it.
    void setFond(QWidget* fond);
    void poser(QWidget* piece, Place place, int marge = 0);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Piece {
        QPointer<QWidget> widget;
        Place place;
        int marge;
    };
    void placer();

    QList<Piece> m_pieces;
};

// The size text: the known size alone (or "En attente du réseau") before an
// upload is registered, then what was sent out of the total, with
// "En pause · " in front while paused.
QString texteTailleEnvoi(const data::Transfert* transfert, std::optional<qint64> mediaSize);

// The text of an upload that nothing on this device will take up again.
inline constexpr char kTexteEnvoiInterrompu[] = "Envoi interrompu";

class EnvoiEnCours : public QWidget {
    Q_OBJECT
public:
    enum class Forme { Fichier, Image, Video };
    // EnAttente: no upload runs here (yet): this device will take it up, or
    // another one is sending it. Interrompu: its file is here, but nothing
    // on this device will send it any more.
    enum class Etat { EnCours, EnPause, EnAttente, Interrompu };

    // transferts: null when no upload is known on this device.
    EnvoiEnCours(models::Message message, std::function<void()> annuler, data::Transferts* transferts,
                 QWidget* parent = nullptr);
    ~EnvoiEnCours() override;

    Forme forme() const { return m_forme; }
    Etat etat() const { return m_etat; }
    // What the send-again control does once interrupted; unset, it is not offered.
    void setRenvoyer(std::function<void()> renvoyer);
    QString texteTaille() const;
    AnneauProgression* anneau() const { return m_anneau; }
    // Cross (cancel), play (resume), or send again once interrupted.
    QToolButton* controle() const { return m_controle; }
    // Pause while a registered upload runs; cancel once interrupted.
    QToolButton* boutonPause() const { return m_pause; }
    // Pictures only: the grey area shown while the local file is missing.
    bool apercuManquant() const { return m_manquant; }

private:
    void construire();
    QWidget* construireAnneau(bool surApercu);
    QLabel* construireTaille(bool surApercu);
    void rafraichir();
    void lireApercu(const QString& chemin);
    void montrerManquant();
    bool interrompu() const;

    models::Message m_message;
    std::function<void()> m_annuler;
    std::function<void()> m_renvoyer;
    bool m_renvoiDemande = false;
    Etat m_etat = Etat::EnAttente;
    QPointer<data::Transferts> m_transferts;
    Forme m_forme = Forme::Fichier;
    bool m_manquant = false;

    AnneauProgression* m_anneau = nullptr;
    QToolButton* m_controle = nullptr;
    QToolButton* m_pause = nullptr;
    QLabel* m_taille = nullptr;
    QLabel* m_image = nullptr;
    QString m_imageChargee; // the path shown, to load it once
    QString m_imageEnLecture; // the path being read, to read it once
};

} // namespace zerya::ui

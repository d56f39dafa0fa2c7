#pragma once

// Sheets that one subsystem opens and another owns, by typed handles: the
// owner's module gives the opener (`provide`) and the caller asks (`ask`),
// with arguments and an answer the compiler checks. A handle nobody
// provided answers nothing; a test checks that every handle has its owner.

#include "common/models/conversation.h"
#include "session/app_context.h"

#include <QMap>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace zerya::session {

class SheetHandleBase {
public:
    explicit SheetHandleBase(const char* name);
    SheetHandleBase(const SheetHandleBase&) = delete;
    SheetHandleBase& operator=(const SheetHandleBase&) = delete;
    virtual ~SheetHandleBase() = default;

    const char* name() const { return m_name; }
    virtual bool provided() const = 0;
    // Every handle of the build.
    static const std::vector<const SheetHandleBase*>& all();

private:
    const char* m_name;
};

template<class Args, class Answer>
class SheetHandle final : public SheetHandleBase {
public:
    // Opens the sheet over `from`; completes when it closes, with its answer or none.
    using Opener = std::function<QCoro::Task<std::optional<Answer>>(QWidget* from, state::AppContext context, Args args)>;

    using SheetHandleBase::SheetHandleBase;

    void provide(Opener opener) const { m_opener = std::move(opener); }
    bool provided() const override { return bool(m_opener); }

    QCoro::Task<std::optional<Answer>> ask(QWidget* from, state::AppContext context, Args args) const
    {
        // A copy: the opener may be replaced while the sheet is open.
        const Opener opener = m_opener;
        if (!opener)
            co_return std::nullopt;
        co_return co_await opener(from, context, std::move(args));
    }

private:
    mutable Opener m_opener;
};

// --- The inbox's stage picker, opened from a conversation or a contact's record.
struct StagePickArgs {
    QString contactName;
    std::optional<QString> currentStage;
    QString tenantId;
    std::optional<QString> currentNote;
};
// A sales stage chosen for a conversation; no stage: out of the pipeline.
struct StagePick {
    std::optional<QString> stage;
    bool won = false;
    std::optional<QString> lostReason;
    QString note;
};
inline const SheetHandle<StagePickArgs, StagePick> stagePicker{"StagePicker"};

// --- The contacts' record of a conversation's contact: the updated
// conversation when saved, none when closed without saving.
inline const SheetHandle<models::Conversation, models::Conversation> contactRecord{"ContactSheet"};

// --- The field operations' mobile-money payment page.
struct MobilePaymentArgs {
    QString merchantId;
    QString gatewayBranch;
    QString modeLabel;
    QString operatorLabel;
    QMap<QString, double> amounts;
    QString contactName;
    // Runs once the operator confirmed the payment (amount, currency,
    // transaction); a failure it raises reaches the payment page.
    std::function<QCoro::Task<void>(double, QString, QString)> onPaid;
    QString phone;
    QString userName;
};
// true: paid and recorded; false: closed without it.
inline const SheetHandle<MobilePaymentArgs, bool> mobilePayment{"MobilePaymentScreen"};

} // namespace zerya::session

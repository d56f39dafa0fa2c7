#pragma once

#include <memory>

namespace zerya {

// Something that can be stopped once: a stream listener, a timer.
class Cancelable {
public:
    virtual ~Cancelable() = default;
    virtual void cancel() = 0;
    virtual bool isActive() const = 0;
};

// Owning handle that cancels what it holds when destroyed. Move-only;
// cancel() may be called any number of times.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::shared_ptr<Cancelable> target) : m_target(std::move(target)) {}
    Subscription(Subscription&&) noexcept = default;
    Subscription& operator=(Subscription&& other) noexcept
    {
        if (this != &other) {
            cancel();
            m_target = std::move(other.m_target);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { cancel(); }

    void cancel()
    {
        if (auto target = std::move(m_target))
            target->cancel();
    }
    bool isActive() const { return m_target && m_target->isActive(); }

    // Lets the target run on its own; the handle no longer cancels it.
    void detach() { m_target.reset(); }

private:
    std::shared_ptr<Cancelable> m_target;
};

} // namespace zerya

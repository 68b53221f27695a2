#pragma once
// Owners for GMime's reference-counted objects and the one-time start of the library.

#include <gmime/gmime.h>

#include <utility>

namespace corvane::compose {

/// Holds one reference to a GObject (GMimeObject, GMimePart, GMimeStream, ...) and drops it with
/// g_object_unref. Adopts the reference it is given; `share` takes an additional one.
template <typename T> class GObjectPtr {
public:
    GObjectPtr() = default;
    explicit GObjectPtr(T* adopted) : m_ptr(adopted) {}
    ~GObjectPtr() { reset(); }
    GObjectPtr(const GObjectPtr& other) : m_ptr(other.m_ptr) {
        if (m_ptr)
            g_object_ref(m_ptr);
    }
    GObjectPtr& operator=(const GObjectPtr& other) {
        GObjectPtr copy(other);
        std::swap(m_ptr, copy.m_ptr);
        return *this;
    }
    GObjectPtr(GObjectPtr&& other) noexcept : m_ptr(std::exchange(other.m_ptr, nullptr)) {}
    GObjectPtr& operator=(GObjectPtr&& other) noexcept {
        std::swap(m_ptr, other.m_ptr);
        return *this;
    }

    /// A new owner of an extra reference to `object` (which stays owned by whoever holds it already).
    [[nodiscard]] static GObjectPtr share(T* object) {
        if (object)
            g_object_ref(object);
        return GObjectPtr(object);
    }

    void reset() {
        if (m_ptr)
            g_object_unref(m_ptr);
        m_ptr = nullptr;
    }
    [[nodiscard]] T* get() const { return m_ptr; }
    [[nodiscard]] explicit operator bool() const { return m_ptr != nullptr; }
    /// The object seen as a GMimeObject (for parts and multiparts).
    [[nodiscard]] GMimeObject* object() const { return reinterpret_cast<GMimeObject*>(m_ptr); }

private:
    T* m_ptr = nullptr;
};

/// Starts GMime once per process; safe to call from any thread, any number of times.
void EnsureGMimeStarted();

} // namespace corvane::compose

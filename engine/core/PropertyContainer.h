#pragma once

#include "engine/core/Variant.h"
#include "engine/core/Language.h"

#include <list>
#include <map>

namespace vexo
{
/**
    An observable map from integer property ids to Variant values.

    Stored Variants share their holder with the Variant that was passed in. Setting a value with
    notification calls the container's own propertyChanged first, then every listener in registration
    order, synchronously on the caller's thread; there is no comparison with the old value. No lock:
    every container of the system lives on the message thread.
*/
class PropertyContainer
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void propertyChanged (int id, const Variant& value) = 0;
    };

    PropertyContainer() = default;
    virtual ~PropertyContainer() = default;

    // Listeners are registered by address; a copy would inherit registrations it never made.
    PropertyContainer (const PropertyContainer&) = delete;
    PropertyContainer& operator= (const PropertyContainer&) = delete;

    /** The container's own hook, run before the listeners. */
    virtual void propertyChanged (int id, const Variant& value);

    void setProperty (int id, const Variant& value, bool notify);

    template <typename T>
    void setProperty (int id, const T& value, bool notify)
    {
        setProperty (id, Variant (value), notify);
    }

    /** The UI language is always announced. */
    void setProperty (int id, localization::Language language);

    /** A Variant sharing the stored holder; an empty Variant for an id that was never set. */
    Variant getProperty (int id) const;

    /** The stored value by reference (writing through it tells nobody). Throws the Variant type error
        when the value holds another type or the id was never set. */
    template <typename T>
    T& getProperty (int id)
    {
        const auto entry = properties.find (id);

        if (entry == properties.end())
            Variant::throwInvalidType();

        return entry->second.get<T>();
    }

    /** The reading form of the typed read: a copy, with the same type error. */
    template <typename T>
    T getProperty (int id) const
    {
        const auto entry = properties.find (id);

        if (entry == properties.end())
            Variant::throwInvalidType();

        return static_cast<const Variant&> (entry->second).get<T>();
    }

    /** The stored value, or defaultValue when the id is absent or holds another type. */
    template <typename T>
    T getProperty (int id, T defaultValue) const
    {
        const auto entry = properties.find (id);

        if (entry == properties.end() || ! entry->second.holds<T>())
            return defaultValue;

        return entry->second.get<T>();
    }

    bool hasProperty (int id) const;

    template <typename T>
    bool isPropertyOfType (int id) const
    {
        const auto entry = properties.find (id);
        return entry != properties.end() && entry->second.holds<T>();
    }

    /** Appends without a duplicate check: a listener added twice is told twice. */
    void addListener (Listener* listener);

    /** Removes every registration of the listener. */
    void removeListener (Listener* listener);

    /** Every stored property, ordered by id. */
    const std::map<int, Variant>& getProperties() const noexcept { return properties; }

private:
    std::list<Listener*> listeners;
    std::map<int, Variant> properties;
};
} // namespace vexo

// The settings of a unit that change while it runs, and the holder through which its kernel reads them.
#pragma once

#include "foundation/reflection/type_of.h"
#include "foundation/result.h"

#include <memory>
#include <utility>

namespace OrvaneXPE2 {

/// A settings structure of whatever kind, with the description by which it is checked and printed.
struct UserSettingsView {
    const void* data = nullptr;
    const Common::CTypeInfo* type = nullptr;

    template <class Settings>
    static UserSettingsView Of(const Settings& settings)
    {
        return {&settings, &Common::TypeOf<Settings>()};
    }
};

/// Owns one unit's settings, with all that they contain: it never points into a writer's memory.
class CUserSettingsHandler {
public:
    /// Starts to hold `defaults`, which fixes the type.
    template <class Settings>
    void Emplace(Settings defaults)
    {
        m_block = std::make_unique<BlockT<Settings>>(std::move(defaults));
    }

    /// Whether `settings`, of the type held, are the very ones held, in every member that their type describes.
    bool Holds(UserSettingsView settings) const
    {
        return m_block && m_block->view.type == settings.type && m_block->Holds(settings.data);
    }

    /// Takes over settings that the unit's kind has validated. Those without a container cost no heap call.
    Result Write(UserSettingsView settings)
    {
        return CatchOutOfMemory("OrvaneXPE2::CUserSettingsHandler::Write", [&] {
            m_block->Assign(settings.data);
            m_changed = true;
        });
    }

    /// Makes `copy` hold these settings, with no change to take. It allocates.
    void CopyTo(CUserSettingsHandler& copy) const
    {
        if (!m_block)
            copy.m_block.reset();
        else if (copy.m_block && copy.m_block->view.type == m_block->view.type)
            copy.m_block->Assign(m_block->view.data);
        else
            copy.m_block = m_block->Clone();
        copy.m_changed = false;
    }

    /// Swaps what two holders hold, and whether a change waits to be taken. It allocates nothing.
    void Swap(CUserSettingsHandler& other) noexcept
    {
        std::swap(m_block, other.m_block);
        std::swap(m_changed, other.m_changed);
    }

    bool HasSettings() const { return m_block != nullptr; }
    UserSettingsView View() const { return m_block ? m_block->view : UserSettingsView{}; }

    template <class Settings>
    Settings& Get()
    {
        return static_cast<BlockT<Settings>&>(*m_block).settings;
    }

    /// Whether there was a write since the last call.
    bool TakeChange() { return std::exchange(m_changed, false); }

private:
    struct ABlock {
        virtual ~ABlock() = default;
        virtual void Assign(const void* source) = 0;
        virtual std::unique_ptr<ABlock> Clone() const = 0;
        virtual bool Holds(const void* source) const = 0;

        UserSettingsView view;
    };

    template <class Settings>
    struct BlockT final : ABlock {
        explicit BlockT(Settings defaults) : settings(std::move(defaults)) { view = UserSettingsView::Of(settings); }

        // Copied first, so that running out of memory leaves the old settings whole.
        void Assign(const void* source) override { settings = Settings(*static_cast<const Settings*>(source)); }
        std::unique_ptr<ABlock> Clone() const override { return std::make_unique<BlockT>(settings); }

        bool Holds(const void* source) const override { return Common::HaveSameValue(&settings, source, *view.type); }

        Settings settings;
    };

    std::unique_ptr<ABlock> m_block;
    bool m_changed = false;
};

} // namespace OrvaneXPE2

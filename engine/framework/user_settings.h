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

    /// Takes over settings that the unit's kind has validated. Those without a container cost no heap call.
    Result Write(UserSettingsView settings)
    {
        return CatchOutOfMemory("OrvaneXPE2::CUserSettingsHandler::Write", [&] {
            m_block->Assign(settings.data);
            m_changed = true;
        });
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

        UserSettingsView view;
    };

    template <class Settings>
    struct BlockT final : ABlock {
        explicit BlockT(Settings defaults) : settings(std::move(defaults)) { view = UserSettingsView::Of(settings); }

        // Copied first, so that running out of memory leaves the old settings whole.
        void Assign(const void* source) override { settings = Settings(*static_cast<const Settings*>(source)); }

        Settings settings;
    };

    std::unique_ptr<ABlock> m_block;
    bool m_changed = false;
};

} // namespace OrvaneXPE2

// SPDX-License-Identifier: GPL-3.0-or-later
#include "displaywindows.h"

#include "clientwindows.h"
#include "mappedwindows.h"

#include <QCoreApplication>
#include <QVariant>

namespace windowing {

namespace {

class DisplayWindows : public process::WindowSource
{
public:
    DisplayWindows()
        : m_mapped(onX() ? MappedWindows::record() : nullptr)
    {
    }
    bool seesWindows() const override { return m_mapped != nullptr; }
    std::optional<std::vector<pid_t>> viewableWindowProcesses() override
    {
        if (!m_mapped)
            return std::nullopt;
        return windowing::viewableWindowProcesses(m_mapped->connection(), m_mapped->root(), m_mapped->pidAtom());
    }
    void followMaps(MapListener mapped) override
    {
        if (m_mapped)
            m_mapped->setListener(std::move(mapped));
    }
    void readMaps() override
    {
        if (m_mapped)
            m_mapped->readAll();
    }

private:
    // Whether this program shows its windows on X: its application object's
    // platform, asked by its property (a QCoreApplication has none).
    static bool onX()
    {
        const QCoreApplication *application = QCoreApplication::instance();
        return application && application->property("platformName").toString() == QLatin1String("xcb");
    }

    // Hears of the maps, on a connection of its own, which the looks use too.
    std::unique_ptr<MappedWindows> m_mapped;
};

} // namespace

std::shared_ptr<process::WindowSource> displayWindows()
{
    return std::make_shared<DisplayWindows>();
}

} // namespace windowing

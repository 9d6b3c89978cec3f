// SPDX-License-Identifier: GPL-3.0-or-later
#include "standins.h"

#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

#include <functional>

namespace {

// One widget class as Designer's widget box offers it.
class Widget : public QObject, public QDesignerCustomWidgetInterface
{
    Q_OBJECT
    Q_INTERFACES(QDesignerCustomWidgetInterface)

public:
    using Create = std::function<QWidget *(QWidget *parent)>;

    // The parent owns this description object; it is not the parent of the widgets that
    // createWidget makes later, which get their own.
    Widget(const QString &className, const QString &extends, const QString &header, bool container, Create create,
           QObject *parent)
        : QObject(parent)
        , m_className(className)
        , m_extends(extends)
        , m_header(header)
        , m_container(container)
        , m_create(std::move(create))
    {
    }

    QString name() const override { return m_className; }
    QString group() const override { return QStringLiteral("vcl"); }
    QString toolTip() const override { return {}; }
    QString whatsThis() const override { return {}; }
    QString includeFile() const override { return m_header; }
    QIcon icon() const override { return {}; }
    bool isContainer() const override { return m_container; }
    // A new widget on each call, made under the parent Designer passes.
    QWidget *createWidget(QWidget *parent) override { return m_create(parent); }
    QString domXml() const override
    {
        // Both uses of %1 get the class name, which has to match name() for Designer to find this
        // plugin's widget. For vcl::TButton the result has class="vcl::TButton" and extends
        // QPushButton, the base whose properties and behaviour Designer builds on.
        return QStringLiteral("<ui language=\"c++\"><widget class=\"%1\"/><customwidgets><customwidget>"
                              "<class>%1</class><extends>%2</extends></customwidget></customwidgets></ui>")
            .arg(m_className, m_extends);
    }

private:
    QString m_className;
    QString m_extends;
    QString m_header;
    bool m_container;
    Create m_create;
};

template<typename T>
Widget::Create creator()
{
    // The lambda captures nothing, so it can be stored and called for as long as the Widget lives.
    // T needs a constructor that takes a parent.
    return [](QWidget *parent) { return new T(parent); };
}

} // namespace

// The plugin's entry point: Designer loads it and asks customWidgets for the descriptions, which
// are all made once in the constructor.
class VclWidgets : public QObject, public QDesignerCustomWidgetCollectionInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetCollectionInterface")
    Q_INTERFACES(QDesignerCustomWidgetCollectionInterface)

public:
    explicit VclWidgets(QObject *parent = nullptr)
        : QObject(parent)
    {
        const auto add = [this](const char *name, const char *extends, const char *header, bool container,
                                Widget::Create create) {
            // Passing this as the parent makes the plugin object delete the descriptions; the list
            // only points to them.
            m_widgets << new Widget(QLatin1String(name), QLatin1String(extends), QLatin1String(header), container,
                                    std::move(create), this);
        };
        // Each name is given twice, as text and as the template argument, and nothing checks that
        // the two agree. The forms alone are containers, so widgets can be dropped into them.
        add("vcl::TForm", "QWidget", "vcl/form.h", true, creator<vcl::TForm>());
        // Extends another class of this plugin, not a Qt class, so the text must match the name
        // registered for vcl::TForm above.
        add("TForm1", "vcl::TForm", "form1.h", true, creator<TForm1>());
        add("vcl::TMemo", "QPlainTextEdit", "vcl/memo.h", false, creator<vcl::TMemo>());
        add("vcl::TmxFlatComboBox", "QComboBox", "vcl/flatcombobox.h", false, creator<vcl::TmxFlatComboBox>());
        add("vcl::TmxFlatLabel", "QLabel", "vcl/flatlabel.h", false, creator<vcl::TmxFlatLabel>());
        add("vcl::TButton", "QPushButton", "vcl/button.h", false, creator<vcl::TButton>());
    }

    // The list is returned by value, but its pointers stay valid only while this plugin object
    // lives.
    QList<QDesignerCustomWidgetInterface *> customWidgets() const override { return m_widgets; }

private:
    QList<QDesignerCustomWidgetInterface *> m_widgets;
};

#include "widgets.moc"

/*
 * Provides the application registry through GIO. For each content type it collects the
 * applications GIO lists for it, keeping the id, the display name and the first themed icon name.
 * applicationsForAll keeps only the ids that appear for every type. launch looks up a desktop
 * entry by id and passes GIO the URLs as encoded URI strings. Every GLib object, list and error
 * obtained here is released before the method returns.
 */
#include "host/drag_source/application_registry.h"

#include <algorithm>

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

namespace {

// A null C string from GLib becomes a null QString, so a missing id, name or icon name gives an
// empty field instead of a crash.
QString fromUtf8(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

class GioApplicationRegistry : public ApplicationRegistry
{
public:
    QList<Application> applicationsForAll(const QStringList &contentTypes) override
    {
        QList<Application> shared;
        // The lists are intersected by id. The first type's list is taken whole and fixes the
        // order, and each later type removes the entries it does not list. For example,
        // [text/plain, image/png] with lists [A, B, C] and [C, A] gives [A, C]. An empty type list
        // gives an empty result.
        for (qsizetype i = 0; i < contentTypes.size(); ++i) {
            const QList<Application> forType = applicationsFor(contentTypes[i]);
            if (i == 0) {
                shared = forType;
                continue;
            }
            shared.removeIf([&](const Application &application) {
                return std::none_of(forType.begin(), forType.end(),
                                    [&](const Application &other) { return other.id == application.id; });
            });
        }
        return shared;
    }

    bool launch(const QString &id, const QList<QUrl> &urls, QString *error) override
    {
        GDesktopAppInfo *info = g_desktop_app_info_new(id.toUtf8().constData());
        // GIO returns null for an id it does not know, which is reported without trying to launch
        // anything.
        if (!info) {
            *error = QStringLiteral("no application ") + id;
            return false;
        }
        // The encoded bytes are held in this list so that the char pointers placed in the GList
        // stay valid until the launch call returns. g_list_free frees only the list cells, not
        // these strings.
        QList<QByteArray> encoded;
        GList *uris = nullptr;
        for (const QUrl &url : urls)
            encoded.append(url.toEncoded());
        for (const QByteArray &uri : encoded)
            uris = g_list_append(uris, const_cast<char *>(uri.constData()));
        GError *failure = nullptr;
        const bool launched = g_app_info_launch_uris(G_APP_INFO(info), uris, nullptr, &failure);
        g_list_free(uris);
        g_object_unref(info);
        // The launch can fail without setting an error, so a generic message is used in that case.
        if (!launched) {
            *error = failure ? fromUtf8(failure->message) : QStringLiteral("launch failed");
            g_clear_error(&failure);
        }
        return launched;
    }

private:
    static QList<Application> applicationsFor(const QString &contentType)
    {
        QList<Application> applications;
        // When GIO gives no content type for the MIME type, the MIME string itself is used to
        // query applications.
        gchar *type = g_content_type_from_mime_type(contentType.toUtf8().constData());
        GList *all = g_app_info_get_all_for_type(type ? type : contentType.toUtf8().constData());
        g_free(type);
        for (GList *entry = all; entry; entry = entry->next) {
            auto *info = G_APP_INFO(entry->data);
            // Applications that the desktop marks as hidden from menus are skipped.
            if (!g_app_info_should_show(info))
                continue;
            QString iconName;
            // Only a themed icon gives a name. Any other kind of icon leaves iconName empty, so
            // the menu entry shows no theme icon.
            if (GIcon *icon = g_app_info_get_icon(info); icon && G_IS_THEMED_ICON(icon)) {
                const gchar *const *names = g_themed_icon_get_names(G_THEMED_ICON(icon));
                if (names && names[0])
                    iconName = fromUtf8(names[0]);
            }
            applications.append({fromUtf8(g_app_info_get_id(info)), fromUtf8(g_app_info_get_display_name(info)), iconName});
        }
        // The list owns a reference to each application info. These are released here, after every
        // field has been copied into a QString.
        g_list_free_full(all, g_object_unref);
        return applications;
    }
};

} // namespace

std::unique_ptr<ApplicationRegistry> createGioApplicationRegistry()
{
    return std::make_unique<GioApplicationRegistry>();
}

#pragma once
// The page's own scheme in WebKitGTK: the web context that serves it, and one page file as the
// answer to a request, with the page's content security policy. Shared by the window and the
// benchmark that runs the page in the same engine, so both serve the page alike.
#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <string>
#include <utility>

#include "lib/most_hostitela.h"
#include "lib/subory_stranky.h"
#include "lib/vysledok.h"

inline void odpovedz_suborom(WebKitURISchemeRequest* poziadavka, Vysledok<SuborStranky> subor) {
  if (!subor) {
    GError* e = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, subor.error().c_str());
    webkit_uri_scheme_request_finish_error(poziadavka, e);
    g_error_free(e);
    return;
  }
  auto* obsah = new std::string(std::move(subor->obsah));
  GBytes* bajty = g_bytes_new_with_free_func(obsah->data(), obsah->size(),
                                             [](gpointer o) { delete static_cast<std::string*>(o); }, obsah);
  GInputStream* prud = g_memory_input_stream_new_from_bytes(bajty);
  WebKitURISchemeResponse* odpoved =
      webkit_uri_scheme_response_new(prud, static_cast<gint64>(g_bytes_get_size(bajty)));
  const std::string typ(subor->typ);
  webkit_uri_scheme_response_set_content_type(odpoved, typ.c_str());
  SoupMessageHeaders* hlavicky = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(hlavicky, "Content-Security-Policy", std::string(POLITIKA_OBSAHU).c_str());
  webkit_uri_scheme_response_set_http_headers(odpoved, hlavicky);  // takes the headers over
  webkit_uri_scheme_request_finish_with_response(poziadavka, odpoved);
  g_object_unref(odpoved);
  g_object_unref(prud);
  g_bytes_unref(bajty);
}

// An ephemeral web context serving the page's scheme through `obsluha`, as a secure context
// (as an https page would be).
inline WebKitWebContext* kontext_stranky(WebKitURISchemeRequestCallback obsluha, gpointer data) {
  const std::string schema(SCHEMA_STRANKY);
  WebKitWebContext* kontext = webkit_web_context_new_ephemeral();
  webkit_web_context_register_uri_scheme(kontext, schema.c_str(), obsluha, data, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(kontext),
                                                        schema.c_str());
  return kontext;
}

"""The doc line the attribute adds, as the test scripts expect it: written out once from the
inputs the library formats its own from, the attribute's argument and the docs base URL."""

DEFAULT_DOCS_BASE_URL = "https://docs.example.org"


def manual_page(native, base_url=DEFAULT_DOCS_BASE_URL):
    return f"{base_url}/docs/manmaster/man3/{native}.html"


def doc_line(native, base_url=DEFAULT_DOCS_BASE_URL):
    """The sentence as the doc attribute holds it (Markdown)."""
    return f"This corresponds to [`{native}`]({manual_page(native, base_url)})."


def rendered_doc_line(native, base_url=DEFAULT_DOCS_BASE_URL):
    """The sentence as rustdoc renders it in the item's page."""
    return (f'This corresponds to <a href="{manual_page(native, base_url)}">'
            f"<code>{native}</code></a>.")


def printed_doc_attribute(native, base_url=DEFAULT_DOCS_BASE_URL):
    """The doc line's attribute as the simulated compiler prints it."""
    return f'# [doc = "{doc_line(native, base_url)}"]'

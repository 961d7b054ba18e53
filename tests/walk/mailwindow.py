"""What the walk reads of Mavrel's windows, each time afresh through AT-SPI: the login view, the
sidebar with its counters, the mail list and its rows, the detail column and the notice."""
import re

import reader
from poll import NotYet

TITLE = "Mavrel"
UNREAD = "Ongelezen, "
# How deep below the frame the root view's pages (login, mail view) lie.
VIEW_DEPTH = 3


class MailWindow:
    def __init__(self, pid):
        self.pid = pid

    def frame(self):
        return reader.window(self.pid, TITLE)

    def consistent(self, read):
        """`read` of the window, given only when the window's views stayed the same meanwhile;
        NotYet when one was replaced while it was read (the mail view is built anew on login)."""
        before = self.frame().shape(VIEW_DEPTH)
        result = read()
        if self.frame().shape(VIEW_DEPTH) != before:
            raise NotYet("the window changed while it was read")
        return result

    # The login view.

    def login_shown(self):
        frame = self.frame()
        return frame.has("push button", "Inloggen") and frame.has("password text", "Wachtwoord")

    def field(self, name):
        role = "password text" if name == "Wachtwoord" else "text"
        return self.frame().find(role, name)

    # The sidebar.

    def sidebar(self):
        return self.frame().find("tree", "Mappen")

    def sidebar_rows(self):
        return [cell for cell in self.sidebar().children() if cell.role == "table cell"]

    def sidebar_names(self):
        return [cell.name for cell in self.sidebar_rows()]

    def sidebar_row(self, name):
        for cell in self.sidebar_rows():
            if cell.name == name:
                return cell
        raise NotYet("no sidebar row %r" % name)

    def counter(self, name):
        return self.counter_of(self.sidebar_row(name))

    @staticmethod
    def counter_of(row):
        """The unread counter of a sidebar row, as its description says it ("12 ongelezen"); 0 without."""
        description = row.description
        if not description:
            return 0
        match = re.fullmatch(r"(\d+) ongelezen", description)
        if not match:
            raise NotYet("sidebar row %r describes itself as %r" % (row.name, description))
        return int(match.group(1))

    # The mail list.

    def list_title(self):
        for label in self.frame().find_all("label"):
            if label.description == "Lijsttitel":
                return label.name
        raise NotYet("no list title")

    def rows(self):
        mails = self.frame().find("list", "Berichten")
        return [row for row in mails.children() if row.role == "list item"]

    def row_names(self):
        return [row.name for row in self.rows()]

    def row(self, mail):
        """The row of a mail, by its sender and subject whatever its read state."""
        for row in self.rows():
            if strip_unread(row.name) == mail:
                return row
        raise NotYet("no row %r" % mail)

    def has_row(self, mail):
        return any(strip_unread(name) == mail for name in self.row_names())

    def selected_rows(self):
        return [row for row in self.rows() if row.selected()]

    # The detail column and the notice.

    def body(self):
        return self.frame().find("document web")

    def body_text(self):
        """The text of the shown mail body, as the web view's accessibility tree gives it."""
        return " ".join(node.name or node.text() for node in self.body().walk() if node.role in ("label", "static"))

    def notice_button(self):
        return self.frame().find("push button", "Ongedaan maken")

    def toolbar_button(self, name):
        return self.frame().find("tool bar", "Werkbalk").find("push button", name)

    def dialog(self, title):
        return reader.window(self.pid, title, role="dialog")

    def has_dialog(self, title):
        return any(each.name == title for each in reader.windows(self.pid, role="dialog"))

    def menu_item(self, name):
        """A menu entry anywhere in the program: in the menu bar or an open menu."""
        return reader.application(self.pid).find("menu item", name)


def strip_unread(name):
    return name[len(UNREAD):] if name.startswith(UNREAD) else name


def unread(row_name):
    return row_name.startswith(UNREAD)

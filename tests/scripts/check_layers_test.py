#!/usr/bin/env python3
"""scripts/check-layers on small trees: a clean one passes; each bad include,
planted alone, is reported with its file and line."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts',
                                      'check-layers'))

ARCHITECTURE = """# Atlas

```subsystems
store ← sync ← contacts ← inbox ← templates, settings ← operations
```
"""

# A tree whose every include runs with the order.
CLEAN = {
    'base/log.h': [],
    'platform/cloud/document_store.h': ['"base/log.h"'],
    'platform/cloud/cloud_app.h': ['"platform/cloud/document_store.h"'],
    'platform/files/reveal.h': ['"base/log.h"'],
    'app/common/models/money.h': [],
    'app/common/documents/document_text.h': ['"common/models/money.h"'],
    'app/session/app_context.h': ['"common/models/money.h"'],
    'app/session/section_registry.h': ['"session/app_context.h"'],
    'app/widgets/basics/formatters.h': ['"common/models/money.h"', '"session/app_context.h"'],
    'app/widgets/pages/page_body.h': ['"widgets/basics/formatters.h"'],
    'app/store/app_database.h': ['"platform/cloud/document_store.h"'],
    'app/sync/sync_coordinator.h': ['"store/app_database.h"'],
    'app/sync/sync_coordinator.cpp': ['"sync/sync_coordinator.h"', '<QObject>'],
    'app/contacts/city_repository.h': ['"sync/sync_coordinator.h"'],
    'app/inbox/data/stage_repository.h': ['"contacts/city_repository.h"'],
    'app/inbox/data/stage_repository.cpp': ['"inbox/data/stage_repository.h"', '"platform/cloud/cloud_app.h"'],
    'app/inbox/state/chat_controller.h': ['"inbox/data/stage_repository.h"'],
    'app/inbox/ui/inbox_panel.h': ['"inbox/state/chat_controller.h"', '"widgets/basics/formatters.h"'],
    'app/inbox/ui/inbox_panel.cpp': ['"inbox_panel.h"', '"session/section_registry.h"'],
    'app/inbox/register.cpp': ['"inbox/ui/inbox_panel.h"', '"session/section_registry.h"'],
    'app/templates/data/template_repository.h': ['"inbox/data/stage_repository.h"'],
    'app/templates/ui/send_sheet.h': ['"templates/data/template_repository.h"', '"widgets/basics/formatters.h"'],
    'app/settings/thing_repository.h': ['"contacts/city_repository.h"'],
    'app/settings/thing_repository.cpp': ['"settings/thing_repository.h"'],
    'app/settings/brand_color.h': ['"common/models/money.h"'],
    'app/settings/account_screen.h': ['"settings/thing_repository.h"', '"settings/brand_color.h"',
                                      '"widgets/basics/formatters.h"'],
    'app/settings/register.cpp': ['"settings/account_screen.h"'],
    'app/operations/services/sales_report_pdf.h': ['"templates/data/template_repository.h"'],
    'app/operations/services/sales_report_pdf.cpp': ['"operations/services/sales_report_pdf.h"',
                                                     '"common/documents/document_text.h"'],
    'app/operations/ui/sale_screen.cpp': ['"operations/services/sales_report_pdf.h"',
                                          '"inbox/state/chat_controller.h"', '"session/section_registry.h"'],
    'app/shell/ui/home_shell.h': ['"inbox/ui/inbox_panel.h"', '"settings/account_screen.h"'],
    'app/app_entry.cpp': ['"shell/ui/home_shell.h"'],
    'tests/support/test_support.h': ['"base/log.h"'],
    'tests/fixtures/cloud_fixture.h': ['"tests/support/test_support.h"', '"store/app_database.h"'],
    'tests/inbox/inbox_world.h': ['"tests/fixtures/cloud_fixture.h"', '"inbox/ui/inbox_panel.h"'],
    'tests/inbox/inbox_panel_test.cpp': ['"inbox_world.h"', '"shell/ui/home_shell.h"'],
    'bench/inbox_bench.cpp': ['"tests/fixtures/cloud_fixture.h"', '"inbox/ui/inbox_panel.h"'],
}

# (what is planted, the file, the include, what the report says). Each is
# planted alone, as the last line of its file.
PLANTED = [
    ('an angle-bracket spelling of our header', 'app/inbox/ui/inbox_panel.cpp', '<session/app_context.h>',
     'spelled with quotes'),
    ('an angle-bracket spelling of a bad edge', 'app/store/app_database.h', '<shell/ui/home_shell.h>',
     'may not include app/shell'),
    ('a relative spelling', 'app/inbox/state/chat_controller.h', '"../data/stage_repository.h"',
     'not relative to the file'),
    ('data reaching the session', 'app/inbox/data/stage_repository.cpp', '"session/app_context.h"',
     'do not reach the session'),
    ('data reaching the shell\'s windows', 'app/inbox/data/stage_repository.cpp', '"shell/ui/home_shell.h"',
     'may not include app/shell'),
    ('a document builder using the widgets', 'app/operations/services/sales_report_pdf.cpp',
     '"widgets/basics/formatters.h"', 'without widgets may not include app/widgets'),
    ('one subsystem\'s ui from another', 'app/operations/ui/sale_screen.cpp', '"templates/ui/send_sheet.h"',
     'may not use the screens or controllers of templates'),
    ('a flat folder\'s repository using its screen', 'app/settings/thing_repository.cpp',
     '"settings/account_screen.h"', 'without widgets may not include screens'),
    ('a flat folder\'s helper using its screen', 'app/settings/brand_color.h', '"settings/account_screen.h"',
     'inside a subsystem, its other files may not include ui'),
    ('a screen using its subsystem\'s register.cpp', 'app/settings/account_screen.h', '"settings/register.cpp"',
     'may not include register.cpp'),
    ('two subsystems in the wrong order', 'app/inbox/data/stage_repository.cpp',
     '"templates/data/template_repository.h"', 'comes after it in the order'),
    ('a subsystem below the inbox using its controller', 'app/contacts/ui/contacts_screen.cpp',
     '"inbox/state/chat_controller.h"', 'comes after it in the order'),
    ('two subsystems of one floor', 'app/settings/thing_repository.cpp', '"templates/data/template_repository.h"',
     'share a floor'),
    ('the widgets reaching a subsystem', 'app/widgets/basics/formatters.h', '"inbox/data/stage_repository.h"',
     'app/widgets may not include the subsystems'),
    ('a plain widget piece using a page', 'app/widgets/basics/formatters.h', '"widgets/pages/page_body.h"',
     'widgets/basics may not include widgets/pages'),
    ('the session reaching the widgets', 'app/session/app_context.h', '"widgets/basics/formatters.h"',
     'app/session may not include app/widgets'),
    ('a widget header in the sync', 'app/sync/sync_coordinator.cpp', '<QWidget>', 'widget header <QWidget>'),
    ('a widget header in a controller', 'app/inbox/state/chat_controller.h', '<QLabel>', 'widget header <QLabel>'),
    ('a controller using the shared widgets', 'app/inbox/state/chat_controller.h', '"widgets/basics/formatters.h"',
     'without widgets may not include app/widgets'),
    ('a flat folder\'s controller using a widget header', 'app/settings/account_controller.cpp', '<QWidget>',
     'widget header <QWidget>'),
    ('a header named .hpp in the store', 'app/store/row_cache.hpp', '"widgets/basics/formatters.h"',
     'without widgets may not include app/widgets'),
    ('a source named .cc reaching the shell', 'app/inbox/data/stage_cache.cc', '"shell/ui/home_shell.h"',
     'may not include app/shell'),
    ('the shared widgets in the store', 'app/store/app_database.h', '"widgets/basics/formatters.h"',
     'without widgets may not include app/widgets'),
    ('a screen reaching the database', 'app/inbox/ui/inbox_panel.cpp', '"store/app_database.h"',
     'go through a repository'),
    ('the tests\' support reaching the library', 'tests/support/test_support.h', '"store/app_database.h"',
     'shared support includes only base, platform'),
    ('a shared fixture using a suite\'s helper', 'tests/fixtures/cloud_fixture.h', '"tests/inbox/inbox_world.h"',
     'may not include one suite\'s helpers'),
    ('the library using a test', 'app/inbox/state/chat_controller.h', '"tests/support/test_support.h"',
     'only tests and benchmarks'),
    ('an include of no file', 'app/inbox/state/chat_controller.h', '"inbox/state/gone.h"', 'not a file of the tree'),
]


def write_tree(root, files, architecture=ARCHITECTURE):
    with open(os.path.join(root, 'ARCHITECTURE.md'), 'w', encoding='utf-8') as f:
        f.write(architecture)
    for path, includes in files.items():
        os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
        with open(os.path.join(root, path), 'w', encoding='utf-8') as f:
            f.write('#pragma once\n\n' if path.endswith('.h') else '// a source\n\n')
            f.write(''.join(f'#include {i}\n' for i in includes))


def run_check(root):
    done = subprocess.run([sys.executable, CHECK, '--root', root], capture_output=True, text=True, timeout=60)
    return done.returncode, [line for line in done.stdout.splitlines() if line]


class CheckLayersTest(unittest.TestCase):
    def check_tree(self, files, architecture=ARCHITECTURE):
        with tempfile.TemporaryDirectory(prefix='check-layers-') as root:
            write_tree(root, files, architecture)
            return run_check(root)

    def test_a_clean_tree_passes(self):
        status, lines = self.check_tree(CLEAN)
        self.assertEqual(lines, [])
        self.assertEqual(status, 0)

    def test_each_bad_include_is_reported_at_its_line(self):
        for what, path, include, words in PLANTED:
            with self.subTest(what):
                files = dict(CLEAN)
                files[path] = CLEAN.get(path, []) + [include]
                line = 2 + len(files[path])
                status, lines = self.check_tree(files)
                self.assertEqual(status, 1)
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith(f'{path}:{line}: '), lines[0])
                self.assertIn(words, lines[0])

    def test_a_continuation_on_a_context_object_is_refused(self):
        files = dict(CLEAN)
        with tempfile.TemporaryDirectory(prefix='check-layers-') as root:
            write_tree(root, files)
            with open(os.path.join(root, 'app/inbox/ui/inbox_panel.cpp'), 'a', encoding='utf-8') as f:
                f.write('void a() { job().then([](int) {}); job().then(QtFuture::Launch::Async, [] {}); }\n'
                        '// job().then(this, [] {}) in a comment is no code\n'
                        'void b() {\n'
                        '    job()\n'
                        '        .then(\n'
                        '            self, [](int) {});\n'
                        '}\n'
                        'void c() { job().then(QCoreApplication::instance(), [] {}); }\n')
            status, lines = run_check(root)
        self.assertEqual(status, 1)
        self.assertEqual([l.split(': ')[0] for l in lines],
                         ['app/inbox/ui/inbox_panel.cpp:9', 'app/inbox/ui/inbox_panel.cpp:12'])
        self.assertTrue(all('deliverTo' in l for l in lines), lines)

    def test_a_wait_is_guarded_by_its_owners_lifetime(self):
        # Each line is (code, refused): the refused lines are the hand-kept guards.
        lines = [
            ('QCoro::Task<void> C::load()', False),
            ('{', False),
            ('    const auto rows = co_await guarded(this, m_repository.load());', False),
            ('    // if (!self) co_return; in a comment is no code', False),
            ('    QPointer<C> self(this);', False),
            ('    QPointer<QLabel> label = m_label;', False),
            ('    auto step = [self] { if (!self) return; self->tick(); };', False),
            ('    endIfGone(self);', False),
            ('    co_await m_other.load();', False),
            ('    if (!self)', True),
            ('        co_return;', False),
            ('    if (self && m_open)', True),
            ('        emit changed();', False),
            ('    if (label)', False),
            ('        label->clear();', False),
            ('    if (!label || m_closed) co_return;', True),
            ('    auto again = [self]() -> QCoro::Task<void> { co_await tick(); if (!self) co_return; };', True),
            ('    std::weak_ptr<bool> alive = m_alive;', True),
            ('    std::shared_ptr<bool> m_vivant = std::make_shared<bool>(true);', True),
            ('    auto first = std::make_shared<bool>(true);', False),
            ('    const auto stale = [gen = m_gen, this] { return gen != m_gen; };', True),
            ('    try {', False),
            ('        co_await guarded(this, m_repository.save());', False),
            ('    } catch (const std::exception&) {', False),
            ('    } catch (...) {', True),
            ('    }', False),
            ('    try {', False),
            ('        co_await guarded(this, m_repository.save());', False),
            ('    } catch (const OwnerGone&) {', False),
            ('        throw;', False),
            ('    } catch (...) {', False),
            ('    }', False),
            ('    try {', False),
            ('        co_await m_repository.save();', False),
            ('    } catch (...) {', False),
            ('    }', False),
            ('    try {', True),
            ('        endIfGone(self);', False),
            ('        setBusy(false);', False),
            ('    } catch (const OwnerGone&) {', False),
            ('    }', False),
            ('    ifAlive(self, [&] { setBusy(false); });', False),
            ('}', False),
        ]
        body = ''.join(code + '\n' for code, _ in lines)
        refused_lines = [n for n, (_, refused) in enumerate(lines, 1) if refused]
        start = 2  # the written header and the blank line after it
        cases = [
            ('a state/ controller', 'app/inbox/state/thread_controller.h', body, refused_lines),
            ('a screen', 'app/inbox/ui/stage_panel.cpp', body, refused_lines),
            ('a flat folder\'s file', 'app/settings/brand_screen.h', body, refused_lines),
            ('a plain function beside a coroutine tests its pointer after a modal loop',
             'app/inbox/ui/stage_panel.cpp',
             'void C::pick()\n{\n    QPointer<C> self(this);\n    const auto day = pickDate(this);\n'
             '    if (!self || !day)\n        return;\n}\n'
             'QCoro::Task<void> C::search()\n{\n    QPointer<C> self(this);\n    for (;;) {\n        try {\n'
             '            co_await m_repository.load();\n            if (!self)\n                co_return;\n'
             '        } catch (const std::exception&) {\n        }\n    }\n}\n', [14]),
            ('code that never waits tests its pointers freely', 'app/inbox/ui/stage_panel.cpp',
             'void C::tick()\n{\n    QPointer<C> self(this);\n    if (!self)\n        return;\n}\n', []),
        ]
        for what, path, code, refused in cases:
            with self.subTest(what):
                with tempfile.TemporaryDirectory(prefix='check-layers-') as root:
                    write_tree(root, dict(CLEAN, **{path: []}))
                    with open(os.path.join(root, path), 'a', encoding='utf-8') as f:
                        f.write(code)
                    status, found = run_check(root)
                self.assertEqual([l.split(': ')[0] for l in found], [f'{path}:{start + n}' for n in refused])
                self.assertEqual(status, 1 if refused else 0)
                self.assertTrue(all('guarded(this' in l or 'OwnerGone' in l or 'ifAlive' in l for l in found), found)

    def test_a_coroutine_returns_by_name_only_what_is_its_own(self):
        # Each line is (code, refused).
        lines = [
            ('QCoro::Task<QStringList> C::names(QString prefix)', False),
            ('{', False),
            ('    if (prefix.isEmpty())', False),
            ('        co_return m_names;', True),
            ('    if (m_closed)', False),
            ('        co_return prefix;', False),
            ('    QStringList out = co_await load();', False),
            ('    co_return out;', False),
            ('}', False),
            ('void C::wire()', False),
            ('{', False),
            ('    QStringList local;', False),
            ('    m_fetch = [this]() -> QCoro::Task<QStringList> { co_return staff; };', True),
            ('    m_fetch = [&]() -> QCoro::Task<QStringList> { co_return local; };', True),
            ('    m_fetch = [local]() -> QCoro::Task<QStringList> { co_return local; };', False),
            ('    m_fetch = [kept = local]() -> QCoro::Task<QStringList> { co_return kept; };', False),
            ('    m_fetch = [this]() -> QCoro::Task<QStringList> { const auto copy = staff; co_return copy; };', False),
            ('    m_pick = [](QString path) -> QCoro::Task<QString> { co_return path; };', False),
            ('    m_done = []() -> QCoro::Task<bool> { co_return true; };', False),
            ('    // co_return staff; in a comment is no code', False),
            ('}', False),
        ]
        body = ''.join(code + '\n' for code, _ in lines)
        refused = [n for n, (_, r) in enumerate(lines, 1) if r]
        path = 'tests/inbox/inbox_world.cpp'
        with tempfile.TemporaryDirectory(prefix='check-layers-') as root:
            write_tree(root, dict(CLEAN, **{path: []}))
            with open(os.path.join(root, path), 'a', encoding='utf-8') as f:
                f.write(body)
            status, found = run_check(root)
        self.assertEqual([l.split(': ')[0] for l in found], [f'{path}:{2 + n}' for n in refused])
        self.assertEqual(status, 1)
        self.assertTrue(all('GCC 12 moves it out' in l for l in found), found)

    def test_a_file_that_needs_no_widget_is_listed_with_the_logic(self):
        files = dict(CLEAN)
        files['app/settings/account_screen.cpp'] = ['"settings/account_screen.h"', '<QLabel>']
        listing = ('zerya_subsystem(settings)\n'
                   'target_sources(zerya_settings_logic PRIVATE\n'
                   '  thing_repository.cpp thing_repository.h\n'
                   ')\n'
                   'target_sources(zerya_settings_ui PRIVATE\n'
                   '  account_screen.cpp account_screen.h\n'
                   '  brand_color.h\n'
                   '  register.cpp\n'
                   ')\n')
        with tempfile.TemporaryDirectory(prefix='check-layers-') as root:
            write_tree(root, files)
            with open(os.path.join(root, 'app/settings/CMakeLists.txt'), 'w', encoding='utf-8') as f:
                f.write(listing)
            status, lines = run_check(root)
        # The screen needs widgets through its source, the registration through the screen.
        self.assertEqual((status, lines), (1, ['app/settings/CMakeLists.txt:7: app/settings/brand_color.h needs no '
                                               'widget: it belongs to the logic\'s part']))

    def test_two_folders_that_include_each_other_are_both_reported(self):
        files = dict(CLEAN)
        files['platform/files/reveal.h'] = ['"base/log.h"', '"platform/cloud/cloud_app.h"']
        files['platform/cloud/cloud_app.h'] = ['"platform/cloud/document_store.h"', '"platform/files/reveal.h"']
        status, lines = self.check_tree(files)
        self.assertEqual(status, 1)
        self.assertEqual(sorted(l.split(': ')[0] for l in lines),
                         ['platform/cloud/cloud_app.h:4', 'platform/files/reveal.h:4'])
        self.assertTrue(all('include each other' in l for l in lines), lines)

    def test_a_folder_composes_its_own_subfolders(self):
        files = dict(CLEAN)
        files['platform/cloud/local/local_store.h'] = ['"platform/cloud/document_store.h"']
        files['platform/cloud/cloud_app.h'] = ['"platform/cloud/document_store.h"',
                                              '"platform/cloud/local/local_store.h"']
        self.assertEqual(self.check_tree(files), (0, []))

    def test_the_order_of_the_subsystems_is_read_from_the_atlas(self):
        # Written the other way round, the same clean tree breaks; a
        # subsystem missing from the list is named.
        reversed_order = ARCHITECTURE.replace('store ← sync ← contacts ← inbox',
                                              'store ← sync ← inbox ← contacts')
        status, lines = self.check_tree(CLEAN, reversed_order)
        self.assertEqual(status, 1)
        self.assertIn('app/inbox/data/stage_repository.h:3: includes "contacts/city_repository.h": inbox may not '
                      'include contacts, which comes after it in the order of the subsystems', lines)
        status, lines = self.check_tree(CLEAN, ARCHITECTURE.replace(' ← operations', ''))
        self.assertEqual(status, 1)
        self.assertTrue(lines and all('operations is not in the order of the subsystems' in l for l in lines), lines)
        status, _ = self.check_tree(CLEAN, '# Atlas\n')
        self.assertEqual(status, 2)


if __name__ == '__main__':
    unittest.main()

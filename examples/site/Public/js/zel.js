// Page script of the example site. The server writes plain HTML: the Nuvel
// converter and the component builders mark every construct with class names
// and data attributes, and this script reads those to add what needs a
// browser: lazy images, folding lists, line numbers and copy buttons, syntax
// highlighting, code sample tabs, colour swatches, quote labels, avatars, the
// current menu entry, the menu button of narrow screens, the theme switch,
// the licence badges and the language of the interface; and, for authors,
// the page reloads itself when its file changes.
//
// Plain JavaScript, loaded with "defer" by the HTML template. The only
// library, highlight.js, is served by the site itself from /vendor/ and
// loaded only by pages whose code blocks it can colour. When everything is
// done the root element gets data-zel-ready="true".
(() => {
  'use strict';

  const DEFAULT_LANGUAGE = 'english';
  const LANGUAGE_STORAGE_KEY = 'zel-language';
  // The template's first script reads the same key, before the first paint.
  const THEME_STORAGE_KEY = 'zel-theme';
  const HIGHLIGHTER = '/vendor/highlight/highlight.min.js';
  const HIGHLIGHTER_LANGUAGES = '/vendor/highlight/languages/';
  // Code of these types is shown as it is, without loading the highlighter.
  const PLAIN_CODE_TYPES = new Set(['', 'text', 'txt', 'plain', 'plaintext']);
  // The copyright badge names its translation key with this spelling, while
  // the server looks the text up as "copyright".
  const KEY_ALIASES = { copyriht: 'copyright' };
  const COPIED_FEEDBACK_MS = 1500;

  const root = document.documentElement;
  // The language the page is written in; the interface may be in another.
  const PAGE_LANGUAGE = (root.lang || 'en').split('-')[0].toLowerCase();

  // ---------------------------------------------------------------- values

  // Attribute values that hold a double quote are written Base64 encoded;
  // plain JSON (such as "[]" or a single-quoted attribute) is read as it is.
  function decodeBase64(text) {
    const binary = atob(text);
    const bytes = Uint8Array.from(binary, (character) => character.charCodeAt(0));
    return new TextDecoder().decode(bytes);
  }

  function readJSONAttribute(value) {
    if (!value) return null;
    const text = value.trim();
    try {
      return JSON.parse(/^[[{"]/.test(text) ? text : decodeBase64(text));
    } catch {
      return null;
    }
  }

  function create(tag, attributes = {}, text = '') {
    const element = document.createElement(tag);
    for (const [name, value] of Object.entries(attributes)) element.setAttribute(name, value);
    if (text) element.textContent = text;
    return element;
  }

  // ---------------------------------------------------------- translations

  const i18n = { sentences: {}, language: DEFAULT_LANGUAGE };

  async function loadDictionaries() {
    const files = readJSONAttribute(root.dataset.dictionaries) || [];
    for (const file of files) {
      try {
        const response = await fetch(file);
        if (!response.ok) continue;
        const dictionary = await response.json();
        for (const [language, sentences] of Object.entries(dictionary)) {
          if (sentences && typeof sentences === 'object') {
            i18n.sentences[language] = { ...(i18n.sentences[language] || {}), ...sentences };
          }
        }
      } catch {
        // A dictionary that cannot be read leaves the server's texts in place.
      }
    }
    i18n.language = chooseLanguage();
  }

  function chooseLanguage() {
    const languages = Object.keys(i18n.sentences);
    const stored = localStorage.getItem(LANGUAGE_STORAGE_KEY);
    if (stored && languages.includes(stored)) return stored;
    for (const wanted of navigator.languages || [navigator.language]) {
      const code = String(wanted).slice(0, 2).toLowerCase();
      const found = languages.find((language) => i18n.sentences[language].language_code === code);
      if (found) return found;
    }
    return DEFAULT_LANGUAGE;
  }

  // The text for a key in the chosen language, then in the default one;
  // null when neither has it, so that the server's text stays.
  function translate(key, wanted = i18n.language) {
    const name = KEY_ALIASES[key] || key;
    for (const language of [wanted, DEFAULT_LANGUAGE]) {
      const value = (i18n.sentences[language] || {})[name];
      if (typeof value === 'string') return value;
      if (Array.isArray(value) && value.every((item) => typeof item === 'string')) {
        return value.join('');
      }
    }
    return null;
  }

  function fillVariables(text, variables) {
    return text.replace(/\{([a-z0-9_]+)\}/gi, (whole, name) =>
      Object.prototype.hasOwnProperty.call(variables, name) ? String(variables[name]) : whole);
  }

  // data-i18n names the key. The title follows the translation; so does the
  // text, when it is a label: the key itself, the title, or the default
  // language's text. Other contents (a value, an argument's default, the
  // children of data-i18n-without="true") stay. The decision is taken once,
  // on the server's text, so that switching languages back and forth works.
  const labels = new WeakMap();

  function isLabel(element, variables) {
    if (!labels.has(element)) {
      const text = element.textContent.trim();
      let original = translate(element.dataset.i18n, DEFAULT_LANGUAGE);
      if (original !== null && variables) original = fillVariables(original, variables);
      labels.set(element, element.dataset.i18nWithout !== 'true' && element.children.length === 0 &&
        (text === element.dataset.i18n || text === element.getAttribute('title') || text === original));
    }
    return labels.get(element);
  }

  // An element this script writes itself, showing the text of a key.
  function createLabel(tag, attributes, key, fallback) {
    const element = create(tag, { ...attributes, 'data-i18n': key }, translate(key) || fallback);
    labels.set(element, true);
    return element;
  }

  function applyTranslations(scope = document) {
    for (const element of scope.querySelectorAll('[data-i18n]')) {
      let text = translate(element.dataset.i18n);
      if (text === null) continue;
      const variables = readJSONAttribute(element.dataset.i18nVariables);
      const label = isLabel(element, variables);
      if (variables) {
        // The badge carries the reserved-rights sentence already in the
        // server's language; it is translated again like the rest.
        if (variables.all_rights_reserved) {
          const reserved = translate('all_rights_reserved');
          if (reserved !== null) variables.all_rights_reserved = ' ' + reserved;
        }
        text = fillVariables(text, variables);
      }
      if (element.hasAttribute('title')) element.title = text;
      if (element.hasAttribute('alt')) element.setAttribute('alt', text);
      if (label) {
        element.textContent = text;
        markLanguage(element);
      }
      // A licence badge shows its name in a text span of its own.
      const badgeText = element.matches('.license') && element.querySelector(':scope > .text');
      if (badgeText) {
        badgeText.textContent = text;
        markLanguage(badgeText);
      }
    }
    for (const element of scope.querySelectorAll('[data-i18n-label]')) {
      const text = translate(element.dataset.i18nLabel);
      if (text !== null) element.setAttribute('aria-label', text);
    }
    for (const block of document.querySelectorAll('.nvl[data-dictionary-processed]')) {
      block.dataset.dictionaryProcessed = 'true';
    }
  }

  // Text in the interface's language inside a page written in another one
  // says so, for screen readers and hyphenation; <html lang> stays the page's.
  function markLanguage(element) {
    const code = translate('language_code');
    if (!code || code === PAGE_LANGUAGE) element.removeAttribute('lang');
    else element.lang = code;
  }

  // An element named by a text of the dictionaries rather than by its content.
  function nameByKey(element, key, fallback) {
    element.dataset.i18nLabel = key;
    element.setAttribute('aria-label', translate(key) || fallback);
  }

  function setUpLanguageSwitch() {
    const box = document.querySelector('.language-switch');
    const languages = Object.keys(i18n.sentences);
    if (!box || languages.length < 2) return;
    box.replaceChildren();
    for (const language of languages) {
      const sentences = i18n.sentences[language];
      const button = create('button', {
        type: 'button',
        lang: sentences.language_code || '',
        'data-language': language,
        'aria-pressed': String(language === i18n.language),
      }, sentences.language_name || language);
      button.addEventListener('click', () => {
        i18n.language = language;
        localStorage.setItem(LANGUAGE_STORAGE_KEY, language);
        for (const other of box.querySelectorAll('button')) {
          other.setAttribute('aria-pressed', String(other === button));
        }
        applyTranslations();
        formatCodeSizes();
      });
      box.append(button);
    }
  }

  // ----------------------------------------------------------- lazy images

  // Two shapes carry data-sources: the converter's images (an <img> inside
  // span.emd-image, showing the placeholder picture) and the component
  // images (span.image holding an empty <img>). Both keep the index of the
  // source being tried in data-i.
  function lazyImages() {
    const images = [];
    for (const carrier of document.querySelectorAll('[data-sources]')) {
      if (carrier.tagName === 'IMG') {
        images.push({ host: carrier.closest('.emd-image') || carrier, carrier, img: carrier });
      } else {
        const img = carrier.querySelector(':scope > img');
        if (img) images.push({ host: carrier, carrier, img });
      }
    }
    return images;
  }

  function loadImage(image) {
    const { host, carrier, img } = image;
    const sources = readJSONAttribute(carrier.dataset.sources);
    if (!Array.isArray(sources) || sources.length === 0) {
      host.dataset.status = 'empty';
      return;
    }
    const label = carrier.getAttribute('title') || carrier.getAttribute('alt') || '';
    if (label && !img.title) img.title = label;

    const attempt = (index) => {
      if (index >= sources.length) {
        host.dataset.status = 'failed';
        return;
      }
      carrier.dataset.i = String(index);
      host.dataset.status = 'loading';
      // A probe keeps the placeholder on screen until the picture is ready.
      const probe = new Image();
      probe.onload = () => {
        img.src = probe.src;
        host.dataset.status = 'loaded';
        host.closest('.license')?.setAttribute('data-image', 'loaded');
      };
      probe.onerror = () => attempt(index + 1);
      probe.src = sources[index];
    };
    attempt(Number.parseInt(carrier.dataset.i, 10) || 0);
  }

  // Every picture gets a text: its own title, the person an avatar stands
  // for, or none at all (alt="") for a picture that only decorates, such as
  // an icon inside a sentence or the logo beside the site's name.
  function labelImages(images) {
    for (const { carrier, img } of images) {
      if (img.hasAttribute('alt')) continue;
      const avatar = img.closest('.nvl-avatars > li[title]');
      img.alt = carrier.getAttribute('title') || carrier.getAttribute('alt') || avatar?.title || '';
    }
  }

  function setUpLazyImages() {
    const images = lazyImages();
    labelImages(images);
    for (const image of images) image.host.dataset.status = 'waiting';
    if (!('IntersectionObserver' in window)) {
      images.forEach(loadImage);
      return;
    }
    const byHost = new Map(images.map((image) => [image.host, image]));
    const observer = new IntersectionObserver((entries) => {
      for (const entry of entries) {
        if (!entry.isIntersecting) continue;
        observer.unobserve(entry.target);
        loadImage(byHost.get(entry.target));
      }
    }, { rootMargin: '200px' });
    for (const image of images) observer.observe(image.host);
  }

  // ----------------------------------------------------------------- lists

  // The text of a list item without the lists nested in it.
  function ownText(item) {
    return [...item.childNodes]
      .filter((node) => !(node.nodeType === Node.ELEMENT_NODE && node.matches('ul, ol, button')))
      .map((node) => node.textContent).join('').replace(/\s+/g, ' ').trim();
  }

  // A nested list with data-deployed "true" or "false" folds. The item that
  // holds it gets a button, the way in for the keyboard and for screen
  // readers (a list item itself can be neither); a click anywhere on the
  // item's own text does the same.
  function setUpFoldingLists() {
    for (const list of document.querySelectorAll('.nvl-list[data-list-unprocessed="true"]')) {
      const item = list.parentElement;
      if (item && item.tagName === 'LI' && !item.classList.contains('nvl-foldable')) {
        item.classList.add('nvl-foldable');
        const button = create('button', {
          type: 'button',
          class: 'nvl-fold',
          'aria-expanded': String(list.dataset.deployed === 'true'),
          'aria-label': ownText(item),
        });
        item.prepend(button);
      }
      list.dataset.listUnprocessed = 'false';
    }
    const toggle = (item) => {
      const button = item.querySelector(':scope > button.nvl-fold');
      const lists = item.querySelectorAll(':scope > .nvl-list[data-deployed="true"], :scope > .nvl-list[data-deployed="false"]');
      const open = button.getAttribute('aria-expanded') !== 'true';
      for (const list of lists) list.dataset.deployed = String(open);
      button.setAttribute('aria-expanded', String(open));
    };
    document.addEventListener('click', (event) => {
      const button = event.target.closest('button.nvl-fold');
      if (button) {
        toggle(button.parentElement);
        return;
      }
      if (event.target.closest('a, input, button')) return;
      const item = event.target.closest('li');
      if (item && item.classList.contains('nvl-foldable')) toggle(item);
    });
  }

  // ----------------------------------------------------------- code blocks

  function copyText(text) {
    if (navigator.clipboard && window.isSecureContext) return navigator.clipboard.writeText(text);
    const area = create('textarea');
    area.value = text;
    area.style.position = 'fixed';
    area.style.opacity = '0';
    document.body.append(area);
    area.select();
    const copied = document.execCommand('copy');
    area.remove();
    return copied ? Promise.resolve() : Promise.reject(new Error('copy refused'));
  }

  function formatCodeSizes() {
    const format = new Intl.NumberFormat(translate('language_code') || 'en');
    for (const value of document.querySelectorAll('.nvl-code-block li[data-i18n="characters"] .value')) {
      value.dataset.bytes ??= value.textContent.trim();
      value.textContent = format.format(Number(value.dataset.bytes));
    }
  }

  function setUpCodeBlock(block) {
    const pre = block.querySelector('pre.content');
    const numbers = block.querySelector('ol.lines');
    if (!pre || !numbers) return;
    // The block keeps the line breaks around its body; the one after <pre>
    // is dropped by the HTML parser, the one before the closing fence here.
    const text = pre.textContent.replace(/\r?\n$|\r$/, '');
    pre.textContent = text;
    const count = text === '' ? 0 : text.split(/\r\n|\r|\n/).length;
    numbers.replaceChildren(...Array.from({ length: count }, (_, index) =>
      create('li', { 'aria-hidden': 'true' }, String(index + 1))));

    const data = block.querySelector('ul.data');
    if (data) {
      const button = createLabel('button', { type: 'button', class: 'copy' }, 'copy', 'Copy');
      button.addEventListener('click', () => {
        copyText(text).then(() => {
          button.textContent = translate('copied') || 'Copied';
          button.dataset.copied = 'true';
          setTimeout(() => {
            button.textContent = translate('copy') || 'Copy';
            delete button.dataset.copied;
          }, COPIED_FEEDBACK_MS);
        }, () => { button.dataset.copied = 'false'; });
      });
      data.append(create('li', { class: 'actions' }));
      data.lastElementChild.append(button);
    }
    block.dataset.processed = 'true';
  }

  // ------------------------------------------------- syntax highlighting

  // Nuvel itself, for highlight.js: the guide shows every construct as source.
  function nuvelGrammar() {
    const inline = [
      { scope: 'char.escape', match: /\\[\\*_~`[\](){}<>#!|]/ },
      { scope: 'code', begin: /``/, end: /``/ },
      { scope: 'literal', match: /\[[x -]\]|\([x -]\)|\{[vxw]\}/ },
      { scope: 'number', match: /\[\[(?:#[0-9a-fA-F]{3,8}|color [a-zA-Z]+)\]\]/ },
      { scope: 'comment', begin: /\[\[!/, end: /\]\]/ },
      { scope: 'title.function', begin: /\[\[@/, end: /\]\]/ },
      { scope: 'keyword', match: /\[\[include [^\]\n]+\]\]/ },
      { scope: 'symbol', begin: /\(\(!/, end: /\)\)/ },
      { scope: 'link', match: /\[[^\]\n]+\](?:\([^)\n]+\))?/ },
      { scope: 'link', match: /\b(?:https?|ftp):\/\/[^\s)\]]+/ },
      { scope: 'strong', begin: /\*\*(?=\S)/, end: /\*\*/ },
      { scope: 'emphasis', begin: /\*(?=[^\s*])/, end: /\*/ },
      { scope: 'emphasis', begin: /__(?=\S)/, end: /__/ },
      { scope: 'deletion', begin: /~~(?=\S)/, end: /~~/ },
      { scope: 'tag', match: /<\/?[a-zA-Z][\w-]*>/ },
    ];
    return {
      name: 'Nuvel',
      aliases: ['nvl'],
      contains: [
        { scope: 'section', match: /^(?:#{1,6}[ \t].*|={1,6}[^=\n].*={1,6}[ \t]*)$/ },
        { scope: 'meta', match: /^(?:```|'''|""")[\w+-]*[ \t]*$/ },
        { scope: 'meta', match: /^(?:\[\|.*|\|\]|\|[\^_=]?)/ },
        { scope: 'quote', begin: /^>/, end: /$/, contains: [{ scope: 'keyword', match: /\[![^\]\n]*\]/ }, ...inline] },
        { scope: 'bullet', match: /^[ \t]*(?:[-*+]+|\d+\.|[a-zA-Z]\.)(?=[ \t])/ },
        ...inline,
      ],
    };
  }

  function codeType(block) {
    return (block.dataset.type || '').trim().toLowerCase();
  }

  // A language the bundle lacks is looked for as a module of its own.
  async function findLanguage(hljs, type) {
    if (hljs.getLanguage(type)) return type;
    if (!/^[a-z0-9_-]+$/.test(type)) return null;
    try {
      hljs.registerLanguage(type, (await import(`${HIGHLIGHTER_LANGUAGES}${type}.min.js`)).default);
      return type;
    } catch {
      return null;
    }
  }

  // Colours every code block by its type. The copy button keeps the text it
  // was given; only the markup of the shown code changes.
  async function highlightCode() {
    const blocks = [...document.querySelectorAll('.nvl-code-block')]
      .filter((block) => !PLAIN_CODE_TYPES.has(codeType(block)));
    if (blocks.length === 0) return;
    let hljs;
    try {
      hljs = (await import(HIGHLIGHTER)).default;
    } catch {
      return;
    }
    hljs.registerLanguage('nuvel', nuvelGrammar);
    for (const block of blocks) {
      const pre = block.querySelector('pre.content');
      const language = pre && await findLanguage(hljs, codeType(block));
      if (!language) continue;
      pre.innerHTML = hljs.highlight(pre.textContent, { language, ignoreIllegals: true }).value;
      block.dataset.highlighted = language;
    }
  }

  // A box that scrolls sideways can be reached and scrolled with the keyboard.
  function keepScrollingBoxesReachable() {
    const update = (box) => {
      if (box.scrollWidth > box.clientWidth + 1) box.tabIndex = 0;
      else box.removeAttribute('tabindex');
    };
    const observer = new ResizeObserver((entries) => entries.forEach((entry) => update(entry.target)));
    for (const box of document.querySelectorAll('.nvl-code-block .code, .nvl-table')) {
      update(box);
      observer.observe(box);
    }
  }

  // A code sample block holds one tab per code block, in the same order.
  // Choosing a language in one sample chooses it in every sample that has it.
  function setUpCodeSamples() {
    const samples = [];
    for (const nav of document.querySelectorAll('[data-processed="false"] > nav.languages')) {
      const sample = nav.parentElement;
      const tabs = [...nav.querySelectorAll('li[data-language]')];
      const blocks = [...sample.querySelectorAll(':scope > .content > .nvl-code-block')];
      nav.querySelector('ul')?.setAttribute('role', 'tablist');
      nameByKey(nav, 'code_languages', 'Languages');
      const select = (index) => {
        tabs.forEach((tab, position) => {
          tab.dataset.selected = String(position === index);
          tab.setAttribute('aria-selected', String(position === index));
          tab.tabIndex = position === index ? 0 : -1;
        });
        blocks.forEach((block, position) => { block.hidden = position !== index; });
      };
      tabs.forEach((tab, index) => {
        tab.setAttribute('role', 'tab');
        tab.addEventListener('click', () => {
          for (const other of samples) other.choose(tab.dataset.language);
          select(index);
        });
        tab.addEventListener('keydown', (event) => {
          const step = { ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1 }[event.key];
          if (event.key === 'Enter' || event.key === ' ') {
            event.preventDefault();
            tab.click();
          } else if (step) {
            event.preventDefault();
            const next = tabs[(index + step + tabs.length) % tabs.length];
            next.click();
            next.focus();
          }
        });
      });
      samples.push({
        choose(language) {
          const index = tabs.findIndex((tab) => tab.dataset.language === language);
          if (index >= 0) select(index);
        },
      });
      select(0);
      sample.dataset.processed = 'true';
    }
  }

  // ----------------------------------------------------------- check marks

  // The converter's check marks are read-only inputs inside an empty label:
  // they are named after their kind and kept out of the tab order, since
  // they cannot be changed.
  function setUpCheckMarks() {
    for (const label of document.querySelectorAll('label.nvl-icon')) {
      const input = label.querySelector('input');
      const kind = label.querySelector('[data-icon]')?.dataset.icon;
      if (!input || !kind) continue;
      input.tabIndex = -1;
      nameByKey(input, kind, kind.replace(/_/g, ' '));
    }
  }

  // -------------------------------------------------------- colour samples

  // The converter paints the whole sample; the swatch takes the colour and
  // the label stays readable. An unknown colour is marked as such.
  function setUpColourSamples() {
    for (const sample of document.querySelectorAll('.nvl-color-sample')) {
      const swatch = sample.querySelector('[data-sample]');
      const colour = swatch ? swatch.dataset.sample.trim() : '';
      sample.style.backgroundColor = '';
      if (!swatch || !CSS.supports('color', colour)) {
        sample.dataset.valid = 'false';
        continue;
      }
      sample.dataset.valid = 'true';
      swatch.style.backgroundColor = colour;
      sample.title = colour + ' · ' + getComputedStyle(swatch).backgroundColor;
    }
  }

  // ---------------------------------------------------------------- quotes

  function hue(text) {
    let sum = 0;
    for (const character of text) sum = (sum * 31 + character.codePointAt(0)) % 360;
    return sum;
  }

  function setUpAvatar(avatar, name) {
    avatar.textContent = (name.trim()[0] || '?').toUpperCase();
    avatar.style.setProperty('--avatar-hue', String(hue(name)));
    avatar.setAttribute('aria-hidden', 'true');
  }

  // A quote type without a label of its own shows the type's name, which the
  // dictionaries translate like any other text.
  function setUpQuotes() {
    for (const head of document.querySelectorAll('blockquote.nvl-quote > .quote-type')) {
      const avatar = head.querySelector('[data-avatar]');
      if (avatar) {
        setUpAvatar(avatar, avatar.dataset.avatar);
        continue;
      }
      const icon = head.querySelector('[data-icon]');
      if (icon && !head.querySelector('.quote-type-name')) {
        const type = icon.dataset.icon;
        head.append(createLabel('span', { class: 'quote-type-name' }, type,
          type.charAt(0).toUpperCase() + type.slice(1)));
      }
    }
  }

  // --------------------------------------------------- presentation links

  // Pointing at an avatar lights up its entry in the list of names.
  function setUpPresentationLinks() {
    for (const block of document.querySelectorAll('.nvl-presentation-links')) {
      const names = block.querySelectorAll(':scope > .nvl-list > li.name');
      for (const avatar of block.querySelectorAll(':scope > .nvl-avatars > li[data-i]')) {
        const name = names[Number(avatar.dataset.i)];
        if (!name) continue;
        const light = (on) => name.classList.toggle('highlighted', on);
        avatar.addEventListener('mouseenter', () => light(true));
        avatar.addEventListener('mouseleave', () => light(false));
        avatar.addEventListener('focusin', () => light(true));
        avatar.addEventListener('focusout', () => light(false));
      }
      for (const favicon of block.querySelectorAll('a.nvl-favicon')) {
        favicon.title = favicon.getAttribute('href');
        favicon.setAttribute('aria-label', favicon.title);
      }
    }
  }

  // ------------------------------------------------------------- main menu

  function pagePath(path) {
    return path.replace(/index\.(n\.md|md|html?)$/, '');
  }

  function setUpMainMenu() {
    const nav = document.querySelector('nav.main-menu');
    if (nav) nameByKey(nav, 'main_menu', 'Main menu');
    const here = pagePath(location.pathname);
    for (const link of document.querySelectorAll('nav.main-menu a[href]')) {
      if (pagePath(new URL(link.href, location.href).pathname) === here) {
        link.setAttribute('aria-current', 'page');
        link.parentElement.classList.add('current');
      }
    }
  }

  // Narrow screens fold the main menu behind a button in the header.
  function setUpMenuButton() {
    const header = document.querySelector('.site-header');
    const button = header?.querySelector('.menu-button');
    const menu = button && document.getElementById(button.getAttribute('aria-controls'));
    if (!menu) return;
    const isOpen = () => button.getAttribute('aria-expanded') === 'true';
    const open = (wanted) => button.setAttribute('aria-expanded', String(wanted));
    button.addEventListener('click', () => open(!isOpen()));
    document.addEventListener('keydown', (event) => {
      if (event.key === 'Escape' && isOpen()) {
        open(false);
        button.focus();
      }
    });
    document.addEventListener('click', (event) => {
      if (isOpen() && !header.contains(event.target)) open(false);
    });
    menu.addEventListener('click', (event) => {
      if (event.target.closest('a[href]')) open(false);
    });
  }

  // ---------------------------------------------------------------- theme

  // The page follows the system's light or dark preference until the visitor
  // chooses; a choice that equals the system's lets the page follow it again.
  function setUpThemeSwitch() {
    const button = document.querySelector('.theme-switch');
    if (!button) return;
    const system = matchMedia('(prefers-color-scheme: dark)');
    const systemTheme = () => (system.matches ? 'dark' : 'light');
    const current = () => root.dataset.theme || systemTheme();
    const show = () => button.setAttribute('aria-pressed', String(current() === 'dark'));
    button.addEventListener('click', () => {
      const wanted = current() === 'dark' ? 'light' : 'dark';
      if (wanted === systemTheme()) {
        delete root.dataset.theme;
        localStorage.removeItem(THEME_STORAGE_KEY);
      } else {
        root.dataset.theme = wanted;
        localStorage.setItem(THEME_STORAGE_KEY, wanted);
      }
      show();
    });
    system.addEventListener('change', show);
    show();
  }

  // ------------------------------------------------ titles and page menu

  function setUpTitles() {
    const titles = [...document.querySelectorAll('main .nvl-title[id]')];
    for (const title of titles) {
      // The title itself is the way to the section for a screen reader; the
      // mark is for the mouse.
      title.append(create('a', {
        class: 'permalink', href: '#' + title.id, 'aria-hidden': 'true', tabindex: '-1',
      }, '#'));
    }
    const entries = titles.filter((title) => /^H[23]$/.test(title.tagName) && !title.closest('.nvl-example'));
    const aside = document.querySelector('.page-aside');
    if (aside && entries.length >= 2) {
      const menu = create('nav', { class: 'page-menu' });
      nameByKey(menu, 'on_this_page', 'On this page');
      menu.append(createLabel('h2', {}, 'on_this_page', 'On this page'));
      const list = create('ul');
      for (const title of entries) {
        const item = create('li', { 'data-level': title.tagName.slice(1) });
        item.append(create('a', { href: '#' + title.id }, title.title.trim() || title.textContent));
        list.append(item);
      }
      menu.append(list);
      aside.append(menu);
    }
    for (const block of document.querySelectorAll('.nvl[data-menu-processed]')) {
      block.dataset.menuProcessed = 'true';
    }
  }

  // ------------------------------------------------------ guide examples

  // The guide writes each construct twice: a code block of type "nuvel"
  // with the source, then the result. Source and result are framed together:
  // the result runs up to the next section title, the next source or the
  // end of the block. Without this script both simply follow each other.
  const EXAMPLE_SOURCE = '.nvl-code-block[data-type="nuvel"]';

  function setUpExamples() {
    for (const source of document.querySelectorAll(EXAMPLE_SOURCE)) {
      const parts = [];
      for (let next = source.nextElementSibling; next; next = next.nextElementSibling) {
        const isBoundary = next.matches(`${EXAMPLE_SOURCE}, .nvl-process-and-loaded`);
        // A result may itself be a section title (the guide shows titles too).
        const isSection = /^H[12]$/.test(next.tagName) && parts.length > 0;
        // A paragraph right before the next source introduces that one.
        const isIntroduction = next.tagName === 'P' && parts.length > 0 &&
          next.nextElementSibling?.matches(EXAMPLE_SOURCE);
        if (isBoundary || isSection || isIntroduction) break;
        parts.push(next);
      }
      const figure = create('figure', { class: 'nvl-example' });
      const sourcePane = create('div', { class: 'source' });
      const resultPane = create('div', { class: 'result' });
      sourcePane.append(createLabel('span', { class: 'label' }, 'source', 'Source'));
      resultPane.append(createLabel('span', { class: 'label' }, 'result', 'Result'));
      source.before(figure);
      sourcePane.append(source);
      resultPane.append(...parts);
      figure.append(sourcePane, resultPane);
    }
  }

  // ----------------------------------------------------------- live reload

  // While a site is being written, its pages follow their files: a page
  // served from this machine asks for itself again every second with the
  // validator of the answer it shows, and reloads when the server answers
  // with another one. An unchanged page costs a bare 304. A hidden tab does
  // not ask, and failures (the server restarting, say) make it wait longer.
  // The template decides with <body data-live-reload>: "on" follows the page
  // from any host, "off" never; any other value leaves it to the host.
  const LIVE_RELOAD_MS = 1000;
  const LIVE_RELOAD_MAX_MS = 16000;
  // A server that holds the request this long is treated as failing.
  const LIVE_RELOAD_TIMEOUT_MS = 10000;

  function isLocalHost(hostname) {
    const host = hostname.toLowerCase().replace(/\.$/, '');
    return host === 'localhost' || host === '[::1]' || /^127(?:\.\d{1,3}){3}$/.test(host) ||
      /\.(?:localhost|local|test)$/.test(host);
  }

  function wantsLiveReload() {
    const asked = document.body?.dataset.liveReload;
    if (asked === 'off' || !/^https?:$/.test(location.protocol)) return false;
    return asked === 'on' || isLocalHost(location.hostname);
  }

  // Weak and strong forms of a validator name the same page here.
  function sameTag(one, other) {
    const strip = (tag) => tag.replace(/^W\//, '');
    return strip(one) === strip(other);
  }

  function setUpLiveReload() {
    if (!wantsLiveReload()) return;
    // A page that came with an error (a missing page) has no file to follow.
    const status = performance.getEntriesByType?.('navigation')?.[0]?.responseStatus;
    if (status && status !== 200) return;
    const address = location.href.replace(/#.*$/, '');
    let tag = null;
    let wait = LIVE_RELOAD_MS;
    let timer = 0;
    let asking = false;

    const later = () => {
      clearTimeout(timer);
      if (!document.hidden) timer = setTimeout(ask, wait);
    };
    async function ask() {
      if (asking || document.hidden) return;
      asking = true;
      try {
        const signal = AbortSignal.timeout?.(LIVE_RELOAD_TIMEOUT_MS);
        // The first answer comes from the browser's cache when it can: the
        // very answer this page was made from, whatever changed since.
        const response = await fetch(address, tag === null
          ? { cache: 'force-cache', signal }
          : { cache: 'no-store', headers: { 'If-None-Match': tag }, signal });
        response.body?.cancel().catch(() => {});
        if (response.status === 200) {
          const answered = response.headers.get('ETag');
          // Without a validator there is nothing to compare.
          if (!answered) return;
          if (tag !== null && !sameTag(tag, answered)) {
            location.reload();
            return;
          }
          tag = answered;
        } else if (response.status !== 304) {
          throw new Error(`HTTP ${response.status}`);
        }
        wait = LIVE_RELOAD_MS;
      } catch {
        wait = Math.min(wait * 2, LIVE_RELOAD_MAX_MS);
      } finally {
        asking = false;
      }
      later();
    }
    document.addEventListener('visibilitychange', () => {
      clearTimeout(timer);
      if (!document.hidden) ask();
    });
    ask();
  }

  // ----------------------------------------------------------------- start

  async function start() {
    setUpLiveReload();
    setUpExamples();
    setUpLazyImages();
    setUpFoldingLists();
    document.querySelectorAll('.nvl-code-block[data-processed="false"]').forEach(setUpCodeBlock);
    setUpCodeSamples();
    keepScrollingBoxesReachable();
    setUpCheckMarks();
    setUpColourSamples();
    setUpQuotes();
    setUpPresentationLinks();
    setUpMainMenu();
    setUpMenuButton();
    setUpThemeSwitch();
    await Promise.all([loadDictionaries(), highlightCode()]);
    setUpTitles();
    setUpLanguageSwitch();
    applyTranslations();
    formatCodeSizes();
    root.dataset.zelReady = 'true';
  }

  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', start);
  } else {
    start();
  }
})();

// Page script of the example site. The server writes plain HTML: the Nuvel
// converter and the component builders mark every construct with class names
// and data attributes, and this script reads those to add what needs a
// browser: lazy images, folding lists, line numbers and copy buttons, code
// sample tabs, colour swatches, quote labels, avatars, the current menu entry,
// the licence badges and the language of the interface.
//
// Plain JavaScript without dependencies, loaded with "defer" by the HTML
// template. When everything is done the root element gets
// data-zel-ready="true".
(() => {
  'use strict';

  const DEFAULT_LANGUAGE = 'english';
  const LANGUAGE_STORAGE_KEY = 'zel-language';
  // The copyright badge names its translation key with this spelling, while
  // the server looks the text up as "copyright".
  const KEY_ALIASES = { copyriht: 'copyright' };
  const COPIED_FEEDBACK_MS = 1500;

  const root = document.documentElement;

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
      if (label) element.textContent = text;
      // A licence badge shows its name in a text span of its own.
      const badgeText = element.matches('.license') && element.querySelector(':scope > .text');
      if (badgeText) badgeText.textContent = text;
    }
    const code = translate('language_code');
    if (code) root.lang = code;
    for (const block of document.querySelectorAll('.nvl[data-dictionary-processed]')) {
      block.dataset.dictionaryProcessed = 'true';
    }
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
    if (label && !img.alt) img.alt = label;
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

  function setUpLazyImages() {
    const images = lazyImages();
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

  // A nested list with data-deployed "true" or "false" folds: a click on the
  // item that holds it (not on its children) shows or hides it.
  function setUpFoldingLists() {
    for (const list of document.querySelectorAll('.nvl-list[data-list-unprocessed="true"]')) {
      const item = list.parentElement;
      if (item && item.tagName === 'LI') {
        item.classList.add('nvl-foldable');
        item.tabIndex = 0;
        item.setAttribute('aria-expanded', String(list.dataset.deployed === 'true'));
      }
      list.dataset.listUnprocessed = 'false';
    }
    const toggle = (item) => {
      const lists = item.querySelectorAll(':scope > .nvl-list[data-deployed="true"], :scope > .nvl-list[data-deployed="false"]');
      const open = item.getAttribute('aria-expanded') !== 'true';
      for (const list of lists) list.dataset.deployed = String(open);
      item.setAttribute('aria-expanded', String(open));
    };
    document.addEventListener('click', (event) => {
      if (event.target.closest('a, input, button')) return;
      const item = event.target.closest('li');
      if (item && item.classList.contains('nvl-foldable')) toggle(item);
    });
    document.addEventListener('keydown', (event) => {
      const item = event.target;
      if ((event.key === 'Enter' || event.key === ' ') && item.classList?.contains('nvl-foldable')) {
        event.preventDefault();
        toggle(item);
      }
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

  // A code sample block holds one tab per code block, in the same order.
  // Choosing a language in one sample chooses it in every sample that has it.
  function setUpCodeSamples() {
    const samples = [];
    for (const nav of document.querySelectorAll('[data-processed="false"] > nav.languages')) {
      const sample = nav.parentElement;
      const tabs = [...nav.querySelectorAll('li[data-language]')];
      const blocks = [...sample.querySelectorAll(':scope > .content > .nvl-code-block')];
      nav.querySelector('ul')?.setAttribute('role', 'tablist');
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
          if (event.key === 'Enter' || event.key === ' ') {
            event.preventDefault();
            tab.click();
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
    const here = pagePath(location.pathname);
    for (const link of document.querySelectorAll('nav.main-menu a[href]')) {
      if (pagePath(new URL(link.href, location.href).pathname) === here) {
        link.setAttribute('aria-current', 'page');
        link.parentElement.classList.add('current');
      }
    }
  }

  // ------------------------------------------------ titles and page menu

  function setUpTitles() {
    const titles = [...document.querySelectorAll('main .nvl-title[id]')];
    for (const title of titles) {
      title.append(create('a', { class: 'permalink', href: '#' + title.id, 'aria-hidden': 'true' }, '#'));
    }
    const entries = titles.filter((title) => /^H[23]$/.test(title.tagName) && !title.closest('.nvl-example'));
    const aside = document.querySelector('.page-aside');
    if (aside && entries.length >= 2) {
      const menu = create('nav', { class: 'page-menu' });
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

  // ----------------------------------------------------------------- start

  async function start() {
    setUpExamples();
    setUpLazyImages();
    setUpFoldingLists();
    document.querySelectorAll('.nvl-code-block[data-processed="false"]').forEach(setUpCodeBlock);
    setUpCodeSamples();
    setUpColourSamples();
    setUpQuotes();
    setUpPresentationLinks();
    setUpMainMenu();
    await loadDictionaries();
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

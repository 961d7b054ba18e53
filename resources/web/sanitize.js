// Cleaning of mail HTML for display: what the shim's "sanitizeMail" and the details answer.
"use strict";

const Sanitizer = (() => {
    const removedElements = "script, form, iframe, frame, frameset, object, embed, applet, base, meta[http-equiv], link";
    const trackerHosts = ["track.", "tracking.", "pixel.", "open."];
    const trackingParameter = /^(utm_[a-z]+|mc_eid|mc_cid|fbclid|gclid)$/i;
    const unsubscribeWords = /afmelden|uitschrijven|unsubscribe/i;

    // Header text ("Name: value" lines) to a map from lower-cased name to the first value.
    function parseHeaders(text) {
        const headers = new Map();
        let last = null;
        for (const line of String(text || "").split("\n")) {
            const match = /^([^:\s]+):\s*(.*)$/.exec(line);
            if (match) {
                last = match[1].toLowerCase();
                if (!headers.has(last))
                    headers.set(last, match[2]);
            } else if (last && /^\s/.test(line) && headers.has(last)) {
                headers.set(last, headers.get(last) + " " + line.trim());
            }
        }
        return headers;
    }

    function unsubscribeOf(headers) {
        const value = headers.get("list-unsubscribe");
        if (!value)
            return null;
        const targets = [...value.matchAll(/<([^>]+)>/g)].map(match => match[1].trim());
        const web = targets.find(url => /^https?:/i.test(url));
        const oneClick = /List-Unsubscribe=One-Click/i.test(headers.get("list-unsubscribe-post") || "");
        if (web)
            return { type: oneClick && /^https:/i.test(web) ? "post" : "get", url: web };
        const mailto = targets.find(url => /^mailto:/i.test(url));
        return mailto ? { type: "mailto", url: mailto } : null;
    }

    function isTrackingPixel(image) {
        const width = image.getAttribute("width");
        const height = image.getAttribute("height");
        if ((width !== null && Number(width) <= 1) || (height !== null && Number(height) <= 1))
            return true;
        try {
            const host = new URL(image.getAttribute("src")).hostname;
            return trackerHosts.some(prefix => host.startsWith(prefix));
        } catch (error) {
            return false;
        }
    }

    // Removes tracking parameters from a link; true when something was removed.
    function cleanLink(anchor) {
        let url;
        try {
            url = new URL(anchor.getAttribute("href"));
        } catch (error) {
            return false;
        }
        const names = [...url.searchParams.keys()].filter(name => trackingParameter.test(name));
        if (names.length === 0)
            return false;
        for (const name of names)
            url.searchParams.delete(name);
        anchor.setAttribute("href", url.toString());
        return true;
    }

    // html: the mail's HTML; headerText: "Name: value" lines; images: [{cid, mimeType, base64}].
    function sanitize(html, headerText, images) {
        const document = new DOMParser().parseFromString(String(html || ""), "text/html");
        for (const element of document.querySelectorAll(removedElements))
            element.remove();
        for (const element of document.querySelectorAll("*")) {
            for (const attribute of [...element.attributes]) {
                const name = attribute.name.toLowerCase();
                const javascriptUrl = /^\s*javascript:/i.test(attribute.value);
                if (name.startsWith("on") || ((name === "href" || name === "src" || name === "action") && javascriptUrl))
                    element.removeAttribute(attribute.name);
            }
        }
        const inline = new Map((images || []).map(image => [image.cid, image]));
        let remoteImages = 0;
        let trackers = 0;
        for (const image of [...document.querySelectorAll("img")]) {
            const source = image.getAttribute("src") || "";
            if (/^cid:/i.test(source)) {
                const found = inline.get(source.slice(4));
                if (found)
                    image.setAttribute("src", "data:" + found.mimeType + ";base64," + found.base64);
            } else if (/^https?:/i.test(source)) {
                if (isTrackingPixel(image)) {
                    image.remove();
                    trackers++;
                } else {
                    remoteImages++;
                    image.setAttribute("data-nuvo-src", source);
                    image.removeAttribute("src");
                }
            }
        }
        let cleanedLinks = 0;
        let bodyUnsubscribe = null;
        for (const anchor of document.querySelectorAll("a[href]")) {
            if (cleanLink(anchor))
                cleanedLinks++;
            const href = anchor.getAttribute("href");
            if (!bodyUnsubscribe && /^https?:/i.test(href) && (unsubscribeWords.test(anchor.textContent) || unsubscribeWords.test(href)))
                bodyUnsubscribe = href;
        }
        const blocked = document.documentElement.outerHTML;
        for (const image of document.querySelectorAll("img[data-nuvo-src]")) {
            image.setAttribute("src", image.getAttribute("data-nuvo-src"));
            image.removeAttribute("data-nuvo-src");
        }
        const headers = parseHeaders(headerText);
        const unsubscribe = unsubscribeOf(headers);
        const result = {
            html: blocked, hasExternalContent: remoteImages > 0, remoteImages, trackers, cleanedLinks,
            htmlWithoutTrackers: document.documentElement.outerHTML,
            looksLikeNewsletter: !!unsubscribe || headers.has("list-id") || !!bodyUnsubscribe,
        };
        if (unsubscribe)
            result.unsubscribe = unsubscribe;
        if (bodyUnsubscribe)
            result.bodyUnsubscribe = bodyUnsubscribe;
        return result;
    }

    // Plain text of some HTML, for previews and search.
    function text(html) {
        return new DOMParser().parseFromString(String(html || ""), "text/html").body.textContent.replace(/\s+/g, " ").trim();
    }

    return { sanitize, text, parseHeaders };
})();

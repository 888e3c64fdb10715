// Addresses of the product's own web sites that the page links to.
export const PRODUCT_SITE = "https://quorvel.com";
export const DOCS_SITE = "https://docs.quorvel.com";

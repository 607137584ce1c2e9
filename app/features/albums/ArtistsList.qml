import Sorvella

// The root "artists" section's first page.
AggregateList {
    extractor: "allArtists"
    kind: "artists"
}
